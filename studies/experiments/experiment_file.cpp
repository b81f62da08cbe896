/*
 * Turns the text of a TOML experiment file, or of a description that holds one, into an
 * Experiment. ParseExperiment unwraps a description by calling itself on the text inside; for TOML
 * it hands the parsed document to ExperimentReader, whose Read goes through the top-level keys and
 * passes tables on to ReadFixed, ReadVaried and ReadInvasion. Most values are kept as text, and
 * several are parsed here only so that a bad one is refused with its file and line. A refusal is
 * thrown as StudyError, so no half-filled Experiment is returned.
 */
#include "experiment_file.hpp"

#include <toml++/toml.h>

#include <charconv>
#include <cstdint>

#include "batch_runner.hpp"
#include "decimal_range.hpp"
#include "description_reader.hpp"
#include "first_seed.hpp"
#include "invasion_design.hpp"
#include "study_error.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

// The shortest digits that read back as `value`, written without an exponent.
std::string PlainDecimalText(double value) {
  char buffer[400];  // the longest double in fixed notation has about 330 characters
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // to_chars writes no terminating null, so the text ends at result.ptr.
  return std::string(buffer, result.ptr);
}

class ExperimentReader {
 public:
  explicit ExperimentReader(const std::string& name) : name_(name) {}

  [[noreturn]] void Fail(const toml::node& node, const std::string& message) const {
    Fail(static_cast<long>(node.source().begin.line), message);
  }
  [[noreturn]] void Fail(long line, const std::string& message) const {
    throw StudyError(name_ + ":" + std::to_string(line) + ": " + message);
  }

  // Runs `check` and gives a value it refuses the file and line of `node`.
  template <typename Check>
  void Checked(const toml::node& node, Check check) const {
    // Only StudyError is given a place in the file; any other exception passes through unchanged.
    // A check that stores its result does so inside the lambda, after the parse has succeeded.
    try {
      check();
    } catch (const StudyError& error) {
      Fail(node, error.what());
    }
  }

  // A value as the text that the settings read: strings as written, integers in decimal and
  // floating-point numbers in their shortest exact form without an exponent (0.005 stays
  // "0.005", and 1e-05 is "0.00001").
  std::string Text(const toml::node& node, const std::string& key) const {
    // Each as_...() gives null for another type, so the first match decides. Dates, arrays and
    // tables match none and reach Fail.
    if (const auto* text = node.as_string()) return text->get();
    if (const auto* whole = node.as_integer()) return std::to_string(whole->get());
    if (const auto* real = node.as_floating_point()) return PlainDecimalText(real->get());
    if (const auto* flag = node.as_boolean()) return flag->get() ? "true" : "false";
    Fail(node, key + " must be a number or a string");
  }

  void Read(const toml::table& document, Experiment& experiment) const {
    for (const auto& [key, node] : document) {
      const std::string name(key.str());
      if (name == "runs") {
        experiment.Runs = Text(node, name);
        // The parsed number is dropped: the Experiment keeps the text, and the call serves only to
        // refuse a bad value at its line.
        Checked(node, [&] { ParsePositive(*experiment.Runs, name); });
      } else if (name == "seed") {
        experiment.Seed = Text(node, name);
        Checked(node, [&] { ParseSeed(*experiment.Seed, name); });
      } else if (name == "design") {
        // The text is read outside the lambdas: clang does not capture structured bindings.
        const std::string text = Text(node, name);
        Checked(node, [&] {
          // Assigning the parsed design replaces all of Sampling, its Seed included. Saving the
          // seed and putting it back makes the order of the two keys irrelevant: with design_seed
          // = 7 read first, the seed is still 7 after this.
          const auto seed = experiment.Design.Sampling.Seed;
          experiment.Design.Sampling = ParseSamplingDesign(text);
          experiment.Design.Sampling.Seed = seed;
        });
      } else if (name == "design_seed") {
        const std::string text = Text(node, name);
        Checked(node, [&] { experiment.Design.Sampling.Seed = ParseSeed(text, name); });
      } else if (name == "order") {
        experiment.Order = Text(node, name);
        Checked(node, [&] { ParseStudyOrder(*experiment.Order); });
      } else if (name == "seeds") {
        experiment.Seeds = Text(node, name);
        Checked(node, [&] { ParseSeedRule(*experiment.Seeds, name); });
      } else if (name == "scenario" || name == "start" || name == "rounds") {
        // These join the same list as the entries of [set], as name=value texts; their values are
        // not checked here beyond being a scalar.
        experiment.Design.Fixed.emplace_back(name, Text(node, name));
      } else if (name == "set") {
        ReadFixed(node, experiment);
      } else if (name == "vary") {
        ReadVaried(node, experiment);
      } else if (name == "invasion") {
        ReadInvasion(node, experiment);
      } else {
        Fail(node, "unknown key \"" + name +
                       "\": use scenario, rounds, runs, seed, seeds, design, design_seed, order, a "
                       "table [set] of settings and [[vary]] tables, or an [invasion] table");
      }
    }
  }

 private:
  // Fills the Invasion... fields from the [invasion] table. The keys may come in any order, so
  // whether strategies was given is asked only after the loop.
  void ReadInvasion(const toml::node& node, Experiment& experiment) const {
    const auto* table = node.as_table();
    if (!table) Fail(node, "invasion must be a table: [invasion] with strategies = [...]");
    for (const auto& [key, value] : *table) {
      const std::string_view k = key.str();
      if (k == "strategies") {
        const auto* list = value.as_array();
        if (!list || list->empty()) Fail(value, "strategies must be a list of strategy ids");
        std::string ids;
        for (const toml::node& id : *list) {
          // Ids are numbers: a text such as "21" is no id, as a list of them is no list.
          if (!id.is_integer()) {
            // Text runs before this message is built, so an element that is itself a list or table
            // is refused by Text's own message instead.
            Fail(id,
                 "strategies must be a list of strategy ids, whole numbers such as [1, 6, 21, "
                 "41], not " +
                     Quoted(Text(id, "strategies")));
          }
          // Builds the comma-separated form that ParseStrategyList reads: [1, 6, 21] becomes
          // "1,6,21".
          ids += (ids.empty() ? "" : ",") + Text(id, "strategies");
        }
        Checked(value, [&] { ParseStrategyList(ids, "strategies"); });
        experiment.InvasionStrategies = ids;
      } else if (k == "mutants") {
        experiment.InvasionMutants = Text(value, "mutants");
        Checked(value, [&] { ParsePositive(*experiment.InvasionMutants, "mutants"); });
      } else if (k == "method") {
        experiment.InvasionMethod = Text(value, "method");
        if (*experiment.InvasionMethod != "runs" && *experiment.InvasionMethod != "rounds") {
          Fail(value,
               "method must be \"runs\" (runs to fixation) or \"rounds\" (sampled rounds "
               "at every mix of each pair)");
        }
      } else if (k == "rounds_per_mix") {
        experiment.InvasionRoundsPerMix = Text(value, "rounds_per_mix");
        Checked(value, [&] { ParsePositive(*experiment.InvasionRoundsPerMix, "rounds_per_mix"); });
      } else {
        Fail(value, "unknown key \"" + std::string(k) +
                        "\" in [invasion]: use strategies, mutants, method and rounds_per_mix");
      }
    }
    if (!experiment.InvasionStrategies) Fail(node, "[invasion] needs strategies = [...]");
  }

  // Checks each name but not whether the value suits the setting; Text only turns it into a
  // string.
  void ReadFixed(const toml::node& node, Experiment& experiment) const {
    const auto* table = node.as_table();
    if (!table) Fail(node, "set must be a table: [set] with one NAME = VALUE per line");
    for (const auto& [key, value] : *table) {
      const std::string name(key.str());
      if (!IsVariableName(name)) {
        Fail(value, "unknown setting \"" + name + "\" in [set]");
      }
      experiment.Design.Fixed.emplace_back(name, Text(value, name));
    }
  }

  // Appends one Variation per [[vary]] table in file order, which matters because the last
  // variation of a grid moves fastest. A single [vary] table is not an array and is refused.
  void ReadVaried(const toml::node& node, Experiment& experiment) const {
    const auto* tables = node.as_array();
    if (!tables) {
      Fail(node,
           "vary must be a list of tables, one per setting: [[vary]] with name = ... and "
           "values = [...] or from, step and to");
    }
    for (const toml::node& entry : *tables) {
      const auto* table = entry.as_table();
      if (!table) Fail(entry, "each [[vary]] entry must be a table");
      Variation variation;
      variation.InFile = true;
      const toml::node* name = table->get("name");
      if (!name || !name->is_string()) Fail(entry, "a [[vary]] table needs name = \"SETTING\"");
      variation.Name = name->as_string()->get();
      if (!IsVariableName(variation.Name)) {
        Fail(*name, "unknown setting \"" + variation.Name + "\" in [[vary]]");
      }
      const toml::node* values = table->get("values");
      const toml::node* from = table->get("from");
      const toml::node* step = table->get("step");
      const toml::node* to = table->get("to");
      // Unknown keys are refused before the form is chosen. Otherwise from = 1, to = 4 and a
      // mistyped "stp" would pass for an interval, and the step would be lost without a word.
      for (const auto& [key, value] : *table) {
        const std::string_view k = key.str();
        if (k != "name" && k != "values" && k != "from" && k != "step" && k != "to") {
          Fail(value, "unknown key \"" + std::string(k) +
                          "\" in [[vary]]: use name, and "
                          "values or from, step and to");
        }
      }
      // The keys present choose one of three forms: values alone is a list, from and to an
      // interval, from, step and to a range. Any other mix, such as values with step, or from
      // alone, falls to the last branch and is refused.
      if (values && !from && !step && !to) {
        const auto* list = values->as_array();
        if (!list || list->empty()) Fail(*values, "values must be a non-empty list");
        for (const toml::node& value : *list) variation.Values.push_back(Text(value, "values"));
      } else if (!values && from && !step && to) {
        // An interval, which a design samples.
        variation.Values = {Text(*from, "from"), Text(*to, "to")};
        variation.Interval = true;
        // An interval's Source also tells its bounds, as in "sweep.toml:7: [[vary]] benefit from 1
        // to 4". The line is that of the [[vary]] entry, not of its from or to.
        variation.Source = name_ + ":" + std::to_string(entry.source().begin.line) + ": [[vary]] " +
                           variation.Name + " from " + variation.Values[0] + " to " +
                           variation.Values[1];
      } else if (!values && from && step && to) {
        try {
          // The range is worked out from decimal texts, not doubles: step = 0.25 arrives as
          // "0.25". The values are listed here, so the Variation looks the same as one given by
          // values = [...], with Interval left false.
          variation.Values = DecimalRange(Text(*from, "from"), Text(*step, "step"), Text(*to, "to"),
                                          MaxGridPoints);
        } catch (const StudyError& error) {
          Fail(*from, error.what());
        }
      } else {
        Fail(entry, "[[vary]] " + variation.Name +
                        " needs either values = [...], all of from, step and to, or from and to "
                        "alone for the interval of a design");
      }
      // Only the interval branch has set Source by now; lists and ranges get the shorter form
      // without their values, which may be many.
      if (variation.Source.empty()) {
        variation.Source = name_ + ":" + std::to_string(entry.source().begin.line) + ": [[vary]] " +
                           variation.Name;
      }
      experiment.Design.Varied.push_back(std::move(variation));
    }
  }

  // A reference, not a copy: the string given to the constructor must outlive the reader.
  const std::string& name_;
};

}  // namespace

Experiment ParseExperiment(const std::string& text, const std::string& name) {
  // A study's description holds the experiment file that makes the study again.
  if (IsStudyDescription(text)) {
    // A TOML document cannot begin with '{', so the test above does not catch an experiment file.
    // The longer name makes messages about the inner text read "study.json (the experiment it
    // describes):3: ...", since that line counts within the held experiment and not within the
    // JSON.
    Experiment experiment = ParseExperiment(ReadStudyDescription(text, name).Experiment,
                                            name + " (the experiment it describes)");
    // The inner call stored the longer name, so it is replaced by the plain one. Text is left as
    // the inner call set it: the held TOML, not the JSON around it.
    experiment.Name = name;
    experiment.Described = true;
    return experiment;
  }
  toml::table document;
  try {
    document = toml::parse(text, name);
  } catch (const toml::parse_error& error) {
    // Turned into a StudyError of the same "name:line: " shape as the reader's, so callers have
    // one exception type to handle for a malformed file and for a refused value.
    throw StudyError(name + ":" + std::to_string(error.source().begin.line) +
                     ": not a valid TOML file: " + std::string(error.description()));
  }
  Experiment experiment;
  experiment.Name = name;
  experiment.Text = text;
  ExperimentReader(name).Read(document, experiment);
  return experiment;
}

}  // namespace zantrel::studies
