/*
 * Writes the description of a study's output as JSON: a tabular data package that lists the CSV
 * files with their columns, and a "zantrel" member that tells how the study was made.
 * StudyDescriptionText puts it together from the inside out: each inner object is finished as text
 * and then added to the one around it. The columns are described from the names in the CSV
 * headers, so the schema follows what the headers say. The description also carries the study as
 * an experiment text and as a resume key, both made from the same definition and first seed. The
 * functions share no state and hand on plain strings.
 */
#include "study_description.hpp"

#include <cstdio>

#include "design_points.hpp"
#include "outcome_row.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

namespace {

// A JSON string: quotes, backslashes and control bytes escaped; other bytes as they are (the
// texts are UTF-8, or what the user typed, which a reader shows as it gets).
std::string Json(const std::string& text) {
  // Meant for raw text: passing text that is already JSON would escape its quotes a second time.
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

// A JSON object or array written member by member, each on a line of its own at `indent`.
class JsonList {
 public:
  // The indent is that of the members, and the closing bracket stands two columns to its left, so
  // it must be at least 2. A list nested in another takes the outer indent plus 2 to line up.
  JsonList(bool object, int indent) : object_(object), indent_(indent) {}
  // The name is escaped here but the value is not: it must be finished JSON, so texts go through
  // Json first, while numbers, true, false and nested lists go in as they are.
  JsonList& Add(const std::string& name, const std::string& json) {
    text_ += (text_.empty() ? "\n" : ",\n") + std::string(static_cast<std::size_t>(indent_), ' ') +
             (object_ ? Json(name) + ": " : "") + json;
    return *this;
  }
  // For arrays, whose members have no name; the empty name passed on is not written.
  JsonList& Add(const std::string& json) { return Add({}, json); }
  std::string Text() const {
    const char* brackets = object_ ? "{}" : "[]";
    // A list without members is written as {} or [] on one line, without the line breaks that
    // members bring.
    if (text_.empty()) return std::string(brackets, 2);
    return brackets[0] + text_ + "\n" + std::string(static_cast<std::size_t>(indent_ - 2), ' ') +
           brackets[1];
  }

 private:
  bool object_;
  int indent_;
  // The members so far, each with the line break before it. Being empty is what marks the next
  // member as the first, which gets no comma.
  std::string text_;
};

// A list of texts on one line.
std::string JsonTexts(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (std::size_t k = 0; k < texts.size(); ++k) json += (k ? ", " : "") + Json(texts[k]);
  return json + "]";
}

// The name goes into the study's "kind", the package's name and its title.
std::string KindName(KindOfStudy kind) {
  switch (kind) {
    case KindOfStudy::Batch:
      return "batch";
    case KindOfStudy::Sweep:
      return "sweep";
    case KindOfStudy::Invasion:
      return "invasion";
  }
  return {};
}

// The name is part of the resume key and of the experiment text, so another spelling would change
// the key of an unchanged study.
std::string OrderName(StudyOrder order) {
  return order == StudyOrder::Interleaved ? "interleaved" : "by-point";
}

// The type of a column in the Table Schema's words, and what it holds.
struct Column {
  std::string Type;
  std::string Meaning;
};

// The type is read off the opening words of the setting's range text (rfind at position 0 tests
// how a text begins). Rewording those ranges therefore changes the types here: a range that begins
// in neither way makes the column a string.
Column SettingColumn(const std::string& name) {
  const std::string range = SettingRange(name);
  const std::string type = range.rfind("a whole number", 0) == 0     ? "integer"
                           : range.rfind("a decimal number", 0) == 0 ? "number"
                                                                     : "string";
  return {type, "the setting " + name + " of the row's point, as --set takes it: " + range};
}

// Fixed names are tried first, then numbered groups and strategies, then measures; what is left is
// taken for a setting. A new column that is not a setting needs a case here, or it is looked up as
// one.
Column ColumnOf(const std::string& name) {
  if (name == "scenario") {
    return {"string",
            "the starting population: a scenario's name, or the blocks ID:COUNT of an explicit "
            "one joined by '+'"};
  }
  if (name == "round_limit") return {"integer", "the round limit"};
  if (name == "point") return {"integer", "the point of the study, from 0; 0 in a batch"};
  if (name == "seeds") return {"string", "how the points took their seeds: independent"};
  if (name == "first_seed") {
    return {"integer",
            "the study's first seed: the row's seed is first_seed + g x 2^32 + run, g the point "
            "(its base point in a Saltelli design)"};
  }
  if (name == "run") return {"integer", "the run of its point, from 0"};
  if (name == "seed") {
    return {"integer",
            "the run's seed: zantrel-cli run --seed SEED with the row's settings "
            "makes the same run (of a sampled round, the run whose first round it is)"};
  }
  if (name == "resident") return {"integer", "the strategy of the start's first block"};
  if (name == "mutant") return {"integer", "the strategy of the start's second block"};
  if (name == "mutants") return {"integer", "the agents of the mutant strategy at the start"};
  if (name == "sample") {
    return {"integer",
            "the round's place in the study, point x rounds per mix + its place among its "
            "point's; its seed is the study's first seed + sample"};
  }
  if (name == "p_plus" || name == "p_minus") {
    return {"number", std::string("the chance that the update rule's next event, from the "
                                  "round's payoffs, ") +
                          (name == "p_plus" ? "adds an agent to" : "takes an agent from") +
                          " the mutant strategy"};
  }
  if (name == "rounds") return {"integer", "the rounds the run ran"};
  if (name == "round") return {"integer", "the round, 0 after the set-up"};
  if (name == "stopped_by") {
    return {"string", "the stop rules that ended the run, joined by '+'"};
  }
  // A letter followed by digits alone: "g3" gives index 3, while "seed" or "sample" fail at their
  // second character. The size test keeps a lone "g" or "s" from reaching stoi, which throws on a
  // text without digits.
  if (name.size() >= 2 && (name[0] == 'g' || name[0] == 's') &&
      name.find_first_not_of("0123456789", 1) == std::string::npos) {
    const int index = std::stoi(name.substr(1));
    return name[0] == 'g'
               ? Column{"integer", "agents of group " + name + " (" + GroupName(index) + ")"}
               : Column{"integer", "agents of strategy " + name};
  }
  // The place of the name in MeasureNames is also the index by which its unit is asked for.
  for (std::size_t k = 0; k < MeasureNames.size(); ++k) {
    if (MeasureNames[k] == name) {
      return {"number", "the round's measure " + name + ": " + std::string(MeasureUnit(k)) +
                            " (empty where it has no value)"};
    }
  }
  return SettingColumn(name);
}

// Splits the header at its commas and describes each name in turn, so the fields come in the order
// of the columns. The header must come without a line end, which would become part of the last
// name.
std::string Schema(const std::string& header) {
  JsonList fields(false, 10);
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = header.find(',', begin);
    // At the last column `end` is npos, and the count, though huge, is cut by substr to what is
    // left. The loop therefore ends only after that column has been added.
    const std::string name = header.substr(begin, end - begin);
    const Column column = ColumnOf(name);
    fields.Add("{\"name\": " + Json(name) + ", \"type\": " + Json(column.Type) +
               ", \"description\": " + Json(column.Meaning) + "}");
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return JsonList(true, 8).Add("fields", fields.Text()).Text();
}

// The indents are set for one place: a resource at 6 stands in the list of resources at 4, its
// schema at 8 and the schema's fields at 10.
std::string Resource(const std::string& name, const std::string& path, const std::string& header,
                     const std::string& title) {
  return JsonList(true, 6)
      .Add("name", Json(name))
      .Add("path", Json(path))
      .Add("title", Json(title))
      .Add("profile", Json("tabular-data-resource"))
      .Add("format", Json("csv"))
      .Add("mediatype", Json("text/csv"))
      .Add("encoding", Json("utf-8"))
      .Add("schema", Schema(header))
      .Text();
}

// A grid has its kind alone. Size and seed are written for the other designs, and the seed only
// when one is set.
std::string DesignJson(const SamplingDesign& design) {
  JsonList json(true, 8);
  // The kind is what stands before the first colon of the design's text; a text without a colon is
  // taken whole, since find then gives npos.
  json.Add("kind",
           Json(SamplingDesignText(design).substr(0, SamplingDesignText(design).find(':'))));
  if (design.Kind != DesignKind::Grid) {
    json.Add("size", std::to_string(design.Size));
    if (design.Seed) json.Add("seed", std::to_string(*design.Seed));
  }
  return json.Text();
}

// A variation over an interval is told by its two ends, "from" and "to", and needs at least two
// values; one over a list is told by all its values in their order.
std::string VariedJson(const std::vector<Variation>& varied) {
  JsonList list(false, 8);
  for (const Variation& variation : varied) {
    JsonList entry(true, 10);
    entry.Add("name", Json(variation.Name));
    if (variation.Interval) {
      entry.Add("from", Json(variation.Values[0])).Add("to", Json(variation.Values[1]));
    } else {
      entry.Add("values", JsonTexts(variation.Values));
    }
    list.Add(entry.Text());
  }
  return list.Text();
}

// A TOML string in double quotes, with a backslash put before each quote and backslash. Settings
// are written this way even when they are numbers, such as "0.5", so their text stays exactly as
// it was given.
std::string TomlText(const std::string& text) {
  std::string toml = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') toml += '\\';
    toml += c;
  }
  return toml + "\"";
}

}  // namespace

// Writes the study as an experiment file in TOML. The seed is a parameter because the definition
// need not be what settles it: the description passes the session's. Neither the shard nor the
// trajectories are written, so a shard's text describes the whole study.
std::string ExperimentTextOf(const RequestedStudy& study, std::uint64_t seed) {
  const StudyDefinition& definition = study.Definition;
  std::string text =
      "# Made by the program from the study's description: the same study, row "
      "for row.\n";
  // Sampled rounds take their seeds by their own rule and their count from rounds_per_mix.
  if (!definition.SampledRounds) text += "runs = " + std::to_string(definition.Runs) + "\n";
  // This and the other top-level keys must come before [set]: in TOML, a key after a table's
  // header belongs to that table.
  text += "seed = " + std::to_string(seed) + "\n";
  if (!definition.SampledRounds)
    text += "seeds = " + TomlText(SeedRuleName(definition.Seeds)) + "\n";
  // The order is written out even when the study named none, so the text does not depend on the
  // default that applies when it is read.
  text +=
      "order = " + TomlText(OrderName(definition.Order.value_or(DefaultOrder(definition.Design)))) +
      "\n";
  const SamplingDesign& design = definition.Design.Sampling;
  // A grid gets no design line; for other designs the design's own seed is kept apart from the
  // seed of the runs.
  if (design.Kind != DesignKind::Grid) {
    text += "design = " + TomlText(SamplingDesignText(design)) + "\n";
    if (design.Seed) text += "design_seed = " + std::to_string(*design.Seed) + "\n";
  }
  text += "\n[set]\n";
  for (const auto& [name, value] : definition.Design.Fixed)
    text += name + " = " + TomlText(value) + "\n";
  // An invasion is told by its strategies and mutants and returns before the [[vary]] tables, so
  // variations in its definition are not written.
  if (study.Invasion) {
    text += "\n[invasion]\nstrategies = [";
    for (std::size_t k = 0; k < study.Invasion->Strategies.size(); ++k) {
      text += (k ? ", " : "") + std::to_string(study.Invasion->Strategies[k]);
    }
    text += "]\nmutants = " + std::to_string(study.Invasion->Mutants) + "\n";
    text +=
        std::string("method = ") + (definition.SampledRounds ? "\"rounds\"" : "\"runs\"") + "\n";
    // For sampled rounds, Runs holds the rounds per mix, which is why the "runs" line above is
    // left out for them.
    if (definition.SampledRounds)
      text += "rounds_per_mix = " + std::to_string(definition.Runs) + "\n";
    return text;
  }
  // Each variation becomes a [[vary]] table of its own, in the order of the definition. TOML keeps
  // that order for an array of tables.
  for (const Variation& variation : definition.Design.Varied) {
    text += "\n[[vary]]\nname = " + TomlText(variation.Name) + "\n";
    if (variation.Interval) {
      text += "from = " + TomlText(variation.Values[0]) +
              "\nto = " + TomlText(variation.Values[1]) + "\n";
    } else {
      text += "values = [";
      for (std::size_t k = 0; k < variation.Values.size(); ++k) {
        text += (k ? ", " : "") + TomlText(variation.Values[k]);
      }
      text += "]\n";
    }
  }
  return text;
}

// One line that tells which study this is, such as "first seed 7, seeds of sampled rounds, order
// by-point, design ...". The number of runs, the shard and a variation's listed values are left
// out, so studies that differ only in these have the same key. Any change of wording here changes
// the key of every study.
std::string ResumeKeyOf(const RequestedStudy& study, std::uint64_t seed) {
  const StudyDefinition& definition = study.Definition;
  std::string key =
      "first seed " + std::to_string(seed) + ", seeds " +
      (definition.SampledRounds ? "of sampled rounds" : SeedRuleName(definition.Seeds)) +
      ", order " + OrderName(definition.Order.value_or(DefaultOrder(definition.Design))) +
      ", design " + SamplingDesignText(definition.Design.Sampling);
  if (definition.Design.Sampling.Kind != DesignKind::Grid && definition.Design.Sampling.Seed) {
    key += " seed " + std::to_string(*definition.Design.Sampling.Seed);
  }
  // Fixed settings enter in the order the definition holds them, with their text as it stands: 0.5
  // and 0.50 make different keys.
  for (const auto& [name, value] : definition.Design.Fixed) key += ", " + name + "=" + value;
  // A grid's values may grow at the end of its first variation; its names may not.
  for (const Variation& variation : definition.Design.Varied) {
    key += ", varied " + variation.Name;
    // Unlike listed values, the ends of an interval belong to the key: x from 0 to 1 gives "varied
    // x 0..1", and moving either end makes another key.
    if (variation.Interval) key += " " + variation.Values[0] + ".." + variation.Values[1];
  }
  // The strategies keep the order given, so the same ones in another order make another key.
  if (study.Invasion) {
    key += ", invasion of";
    for (const int strategy : study.Invasion->Strategies) key += " " + std::to_string(strategy);
    key += " with " + std::to_string(study.Invasion->Mutants) + " mutants";
  }
  // Extras count too, because a trajectory file has one set of columns: ReadResumePoint refuses to
  // go on with a file whose extras differ from the study's.
  if (definition.Trajectories) {
    key += std::string(", trajectories") + (definition.Extras.Measures ? " with measures" : "") +
           (definition.Extras.StrategyCounts ? " with strategy counts" : "");
  }
  return key;
}

// The seed, order, points and columns come from the session, the rest of the study from its
// definition. `versions` is taken by value because this start's program may be added to it.
std::string StudyDescriptionText(const StudyRequest& request, const RequestedStudy& study,
                                 const StudySession& session, const StudyProvenance& provenance,
                                 const StudyFiles& files, std::vector<std::string> versions) {
  const StudyDefinition& definition = study.Definition;
  const std::uint64_t seed = session.Seed();
  const std::string program = provenance.Program + " " + provenance.Version;
  // Added only when it differs from the last entry, so going on with the same version leaves the
  // list alone, while versions A, B and A again give three entries.
  if (versions.empty() || versions.back() != program) versions.push_back(program);

  JsonList made(true, 6);
  made.Add("kind", Json(KindName(request.Kind)))
      .Add(definition.SampledRounds ? "rounds_per_mix" : "runs", std::to_string(definition.Runs))
      .Add("first_seed", std::to_string(seed))
      .Add("seeds", Json(definition.SampledRounds ? "of sampled rounds: first_seed + sample"
                                                  : SeedRuleName(definition.Seeds)))
      .Add("order", Json(OrderName(session.Order())))
      .Add("points", std::to_string(session.Grid().Count()));
  JsonList fixed(true, 8);
  for (const auto& [name, value] : definition.Design.Fixed) fixed.Add(name, Json(value));
  made.Add("fixed", fixed.Text());
  // For an invasion the "invasion" member below takes the place of "varied", as in the experiment
  // text.
  if (!study.Invasion) made.Add("varied", VariedJson(definition.Design.Varied));
  made.Add("design", DesignJson(definition.Design.Sampling));
  if (study.Invasion) {
    std::string strategies = "[";
    for (std::size_t k = 0; k < study.Invasion->Strategies.size(); ++k) {
      strategies += (k ? ", " : "") + std::to_string(study.Invasion->Strategies[k]);
    }
    made.Add("invasion", JsonList(true, 8)
                             .Add("strategies", strategies + "]")
                             .Add("mutants", std::to_string(study.Invasion->Mutants))
                             .Add("method", Json(definition.SampledRounds ? "rounds" : "runs"))
                             .Text());
  }
  // Present only when this start ran one part of the study. The run and point counts above are
  // then still those of the whole study.
  if (study.Part) {
    made.Add("shard", JsonList(true, 8)
                          .Add("part", std::to_string(study.Part->Index))
                          .Add("of", std::to_string(study.Part->Count))
                          .Text());
  }
  // Without trajectories the member is missing altogether, which differs from having it with both
  // extras false.
  if (definition.Trajectories) {
    made.Add("trajectories",
             JsonList(true, 8)
                 .Add("measures", definition.Extras.Measures ? "true" : "false")
                 .Add("strategy_counts", definition.Extras.StrategyCounts ? "true" : "false")
                 .Text());
  }

  JsonList zantrel(true, 4);
  zantrel.Add("version", Json(provenance.Version)).Add("program", Json(provenance.Program));
  zantrel.Add("versions", JsonTexts(versions));
  // The command and the call are each written only when there is one, so a reader must expect
  // either to be missing.
  if (!provenance.Command.empty()) zantrel.Add("command", JsonTexts(provenance.Command));
  if (!provenance.Call.empty()) zantrel.Add("call", Json(provenance.Call));
  // The experiment file is kept with its text as it was given, beside the text made below, which
  // is written anew from the definition.
  if (request.File) {
    zantrel.Add("experiment_file", JsonList(true, 6)
                                       .Add("name", Json(request.File->Name))
                                       .Add("text", Json(request.File->Text))
                                       .Text());
  }
  zantrel.Add("study", made.Text());
  // A whole file in one JSON string: its line breaks become \n escapes, and a reader gets the text
  // back by decoding the string.
  zantrel.Add("experiment", Json(ExperimentTextOf(study, seed)));
  zantrel.Add("resume", Json(ResumeKeyOf(study, seed)));
  JsonList platform(true, 6);
  for (const auto& [name, value] : provenance.Platform) platform.Add(name, Json(value));
  zantrel.Add("platform", platform.Text());

  JsonList resources(false, 4);
  // The schema is made from the header of the session's own columns, so that it matches the rows
  // file whichever settings have a column.
  resources.Add(
      Resource("rows", files.Rows, session.Columns().Header(),
               definition.SampledRounds ? "one row per sampled round" : "one row per run"));
  // Listed only when a path was given. Its header is built from the same sweep flag and extras
  // that decide the trajectory columns.
  if (!files.Trajectories.empty()) {
    resources.Add(Resource("trajectories", files.Trajectories,
                           TrajectoryHeader(definition.Sweep, definition.Extras),
                           "every run's counts after the set-up and after every round"));
  }
  // The outermost object, whose members stand at indent 2; the parts above were laid out for this
  // depth. The text ends with a line end, as a text file does.
  return JsonList(true, 2)
             .Add("profile", Json("tabular-data-package"))
             .Add("name", Json("zantrel-" + KindName(request.Kind)))
             .Add("title",
                  Json(KindName(request.Kind) + " of " + std::to_string(session.Grid().Count()) +
                       " point(s) x " + std::to_string(definition.Runs) +
                       (definition.SampledRounds ? " sampled rounds" : " runs")))
             .Add("zantrel", zantrel.Text())
             .Add("resources", resources.Text())
             .Text() +
         "\n";
}

}  // namespace zantrel::studies
