#include "outcome_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>
#include <tuple>
#include <vector>

#include "first_seed.hpp"
#include "line_reader.hpp"
#include "number_text.hpp"
#include "outcome_row.hpp"
#include "stop_rules.hpp"
#include "sweep_grid.hpp"

namespace zantrel::studies {

namespace {

const std::string HeaderOutline =
    "scenario,round_limit,point,agents,...,update[,beta][,sampling][,observation][,assessment_"
    "error][,seeds,first_seed],run,seed,rounds,stopped_by,g1,...,g9,"
    "s1,...,s45 "
    "(a sampled round's ...,resident,mutant,mutants,sample,seed,p_plus,p_minus) "
    "(or an earlier release's [point,]scenario,round_limit[,SETTING...],run,...)";

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";  // a spreadsheet's UTF-8 mark

// What a header line says about the rows below it.
struct Layout {
  bool Sweep = false;
  bool Common = false;       // scenario,round_limit,point,every setting: batches and sweeps alike
  bool Legacy = false;       // run,seed,... with nothing naming the study
  bool Independent = false;  // common layout: seeds,first_seed before the run
  bool Sampled = false;      // the common layout with a sampled round's columns
  std::vector<std::string> Settings;
  std::size_t Fields = 0;
  std::string Header;
};

std::optional<Layout> ParseHeader(std::string_view line) {
  const auto fields = SplitFields(line);
  const std::vector<std::string> outcome = OutcomeColumnNames();
  Layout layout;
  layout.Header = std::string(line);
  layout.Fields = fields.size();
  std::size_t at = 0;
  if (fields.size() == outcome.size()) {
    // Older CSVs: the same columns, the stop rules under the name "stop".
    layout.Legacy = true;
    std::vector<std::string> legacy = outcome;
    legacy[3] = "stop";
    for (std::size_t k = 0; k < legacy.size(); ++k) {
      if (fields[k] != legacy[k]) return std::nullopt;
    }
    return layout;
  } else if (fields.size() > 2 && fields[0] == "scenario" && fields[1] == "round_limit" &&
             fields[2] == "point") {
    layout.Common = true;
    at = 3;
    for (const std::string& name : SettingColumnNames()) {
      if (at == fields.size() || fields[at] != name) return std::nullopt;
      layout.Settings.push_back(name);
      ++at;
    }
    // Files of studies that can hold another value than a setting's default say which; without
    // its column, the default.
    for (const std::string_view name : OptionalSettingColumns) {
      if (at < fields.size() && fields[at] == name) {
        layout.Settings.emplace_back(name);
        ++at;
      }
    }
    // A study of independent seeds says so, and its first seed.
    if (at + 1 < fields.size() && fields[at] == "seeds" && fields[at + 1] == "first_seed") {
      layout.Independent = true;
      at += 2;
    }
  } else {
    layout.Sweep = fields[0] == "point";
    at = layout.Sweep ? 1 : 0;
    if (fields.size() < at + 2 || fields[at] != "scenario" || fields[at + 1] != "round_limit") {
      return std::nullopt;
    }
    at += 2;
    // Setting columns come in the order of SettingNames, each once.
    std::size_t next = 0;
    while (at < fields.size() && fields[at] != "run") {
      while (next < SettingNames.size() && SettingNames[next] != fields[at]) ++next;
      if (next == SettingNames.size() || fields[at] == "start") return std::nullopt;
      layout.Settings.emplace_back(fields[at++]);
      ++next;
    }
  }
  const auto endsWith = [&](const std::vector<std::string>& names) {
    if (fields.size() - at != names.size()) return false;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (fields[at + k] != names[k]) return false;
    }
    return true;
  };
  // Sampled rounds take their seeds from their samples, and name no seeds rule.
  if (layout.Common && !layout.Independent && endsWith(SampledRoundColumnNames())) {
    layout.Sampled = true;
    return layout;
  }
  if (!endsWith(outcome)) return std::nullopt;
  return layout;
}

// The checks of a study CSV's row.
class RowReader : public FieldReader {
 public:
  using FieldReader::FieldReader;

  // What only a run of the study can have: a first seed (its seed less its run) that does not
  // wrap below 0, rounds within the round limit, and the rules that can have stopped it there:
  // the round limit exactly at the limit, the others only where the study's `stop` has them.
  void CheckRun(const StudyRow& row) const {
    const RunOutcome& outcome = row.Outcome;
    if (outcome.Seed < static_cast<std::uint64_t>(row.Run)) {
      Fail("run " + std::to_string(row.Run) + " has seed " + std::to_string(outcome.Seed) +
           ", so its study's first seed would be below 0: not a run of a study");
    }
    if (row.IndependentFrom) {
      // The seed of run r of seed group g is first_seed + g x 2^32 + r.
      const std::uint64_t offset =
          outcome.Seed - static_cast<std::uint64_t>(row.Run) - *row.IndependentFrom;
      if (outcome.Seed - static_cast<std::uint64_t>(row.Run) < *row.IndependentFrom ||
          offset % SeedGroupStride != 0 ||
          offset / SeedGroupStride > static_cast<std::uint64_t>(LargestPoint)) {
        Fail("run " + std::to_string(row.Run) + " has seed " + std::to_string(outcome.Seed) +
             ", which no point of a study of independent seeds from first_seed " +
             std::to_string(*row.IndependentFrom) +
             " gives it (first_seed + point's group x 2^32 + run): not a run of the study");
      }
    }
    if (!row.Study->Named) return;  // an older CSV does not say its round limit and rules
    const ModelSettings& settings = row.Study->Settings;
    if (outcome.Rounds > settings.RoundLimit) {
      Fail("rounds " + std::to_string(outcome.Rounds) + " is past the round limit " +
           std::to_string(settings.RoundLimit) + ": not a run of the study");
    }
    const bool atLimit = outcome.Rounds == settings.RoundLimit;
    const bool others = (outcome.StopRules & OptionalStopRules & ~settings.StopRules) != 0;
    if (atLimit != ((outcome.StopRules & StopRoundLimit) != 0) || others) {
      Fail("stopped_by " + StopRulesText(outcome.StopRules) + " cannot have ended a run of " +
           std::to_string(outcome.Rounds) + " rounds with round limit " +
           std::to_string(settings.RoundLimit) + " and stop=" + SettingText(settings, "stop") +
           ": not a run of the study");
    }
    // Without mutation a run holds no strategy but those it started with: a strategy outside an
    // explicit start (an invasion study's resident and mutant) holding agents is no run of it.
    if (settings.Start.Explicit() && settings.MutationRate() == 0.0) {
      for (int s = 1; s <= StrategyTotal; ++s) {
        if (outcome.StrategyCount[s] == 0) continue;
        const auto& blocks = settings.Start.Blocks;
        if (std::none_of(blocks.begin(), blocks.end(), [s](const auto& b) { return b.Id == s; })) {
          Fail("s" + std::to_string(s) + " holds " + std::to_string(outcome.StrategyCount[s]) +
               " agents, but the run starts with " + settings.Start.Text('+') +
               " and has no mutation: not a run of the study");
        }
      }
    }
    // A study with uniform-strategy stops exactly when one strategy holds every agent, and its
    // final counts are that round end's.
    if (settings.StopRules & StopUniformStrategy) {
      bool uniform = false;
      for (int s = 1; s <= StrategyTotal; ++s)
        uniform = uniform || outcome.StrategyCount[s] == outcome.Agents;
      if (uniform != ((outcome.StopRules & StopUniformStrategy) != 0)) {
        Fail("stopped_by " + StopRulesText(outcome.StopRules) +
             (uniform ? " leaves out uniform-strategy, though one strategy holds every agent"
                      : " has uniform-strategy, though no strategy holds every agent") +
             ": not a run of the study");
      }
    }
  }

  // The outcome columns, from `at` on, of a row of a study of `agents` agents.
  RunOutcome ParseOutcome(const std::vector<std::string_view>& fields, std::size_t at, int agents,
                          std::int64_t& run) const {
    RunOutcome outcome;
    run = Whole<std::int64_t>(fields[at], "run", 0, LargestRun);
    outcome.Seed =
        Whole<std::uint64_t>(fields[at + 1], "seed", 0, std::numeric_limits<std::uint64_t>::max());
    outcome.Rounds = Whole<int>(fields[at + 2], "rounds", 1, std::numeric_limits<int>::max());
    const auto stop = ParseStopRules(fields[at + 3]);
    if (!stop) {
      Fail("unknown stop rules " + Quoted(fields[at + 3]) +
           ": use steady, round-limit, uniform-group, uniform-gift and uniform-strategy, each "
           "at most once, in this order, joined by '+'");
    }
    outcome.StopRules = *stop;
    outcome.Agents = agents;

    int groupSum = 0;
    for (int g = 1; g <= GroupTotal; ++g) {
      outcome.GroupCount[g] =
          static_cast<AgentTally>(Whole<int>(fields[at + 3 + g], ColumnName(3 + g), 0, agents));
      groupSum += outcome.GroupCount[g];
    }
    for (int s = 1; s <= StrategyTotal; ++s) {
      outcome.StrategyCount[s] = static_cast<AgentTally>(
          Whole<int>(fields[at + 3 + GroupTotal + s], ColumnName(3 + GroupTotal + s), 0, agents));
    }
    if (groupSum != agents) {
      Fail("the group counts g1..g9 add up to " + std::to_string(groupSum) + ", not " +
           std::to_string(agents) + ", the study's number of agents");
    }
    for (int g = 1; g <= GroupTotal; ++g) {
      int sum = 0;
      for (int s = 5 * g - 4; s <= 5 * g; ++s) sum += outcome.StrategyCount[s];
      if (sum != outcome.GroupCount[g]) {
        Fail("g" + std::to_string(g) + " is " + std::to_string(outcome.GroupCount[g]) +
             " but its strategies s" + std::to_string(5 * g - 4) + "..s" + std::to_string(5 * g) +
             " add up to " + std::to_string(sum));
      }
    }
    return outcome;
  }

  // The columns, from `at` on, of a sampled round of a point of `settings`: its start's
  // strategies and count as the start says them, and chances from 0 to 1.
  RunOutcome ParseSampledRound(const std::vector<std::string_view>& fields, std::size_t at,
                               const ModelSettings& settings, std::int64_t& run) const {
    const auto& blocks = settings.Start.Blocks;
    if (!settings.Start.Explicit() || blocks.size() != 2) {
      Fail("a sampled round starts from two strategies, not from " + settings.Start.Text('+'));
    }
    const int given[] = {blocks.front().Id, blocks.back().Id, blocks.back().Count};
    const char* const names[] = {"resident", "mutant", "mutants"};
    for (int k = 0; k < 3; ++k) {
      if (Whole<int>(fields[at + k], names[k], 0, MaxAgents) != given[k]) {
        Fail(std::string(names[k]) + " " + std::string(fields[at + k]) + " is not the start's " +
             std::to_string(given[k]) + " (" + settings.Start.Text('+') + ")");
      }
    }
    RunOutcome outcome;
    run = Whole<std::int64_t>(fields[at + 3], "sample", 0, LargestRun);
    outcome.Seed =
        Whole<std::uint64_t>(fields[at + 4], "seed", 0, std::numeric_limits<std::uint64_t>::max());
    StepChances chances;
    for (const auto& [index, name, value] : {std::tuple{at + 5, "p_plus", &chances.Gain},
                                             std::tuple{at + 6, "p_minus", &chances.Loss}}) {
      const std::optional<double> number = ParseDecimal(fields[index]);
      if (!number || !(*number >= 0.0 && *number <= 1.0)) {
        Fail(std::string(name) + " must be a chance from 0 to 1, not " + Quoted(fields[index]));
      }
      *value = *number;
    }
    outcome.Sampled = chances;
    Population start;
    start.DefaultValues(settings);
    outcome.Agents = start.Agents();
    outcome.Rounds = 1;
    outcome.GroupCount = start.GroupCount;
    outcome.StrategyCount = start.StrategyCount;
    return outcome;
  }

  // The study that the columns in front of a row's run name.
  std::shared_ptr<const StudyIdentity> ParseIdentity(const Layout& layout,
                                                     const std::vector<std::string_view>& fields,
                                                     std::size_t at) const {
    auto identity = std::make_shared<StudyIdentity>();
    std::vector<SettingAssignment> assignments = {{"scenario", std::string(fields[at])},
                                                  {"rounds", std::string(fields[at + 1])}};
    const std::size_t settingsAt = at + (layout.Common ? 3 : 2);
    for (std::size_t k = 0; k < layout.Settings.size(); ++k) {
      assignments.emplace_back(layout.Settings[k], std::string(fields[settingsAt + k]));
    }
    try {
      identity->Settings = SettingsOf(assignments);
    } catch (const StudyError& error) {
      // The message holds the field as it was: shown cut short and with its control bytes
      // escaped, as Quote shows a field.
      Fail("the row names no valid study: " + Printable(error.what()));
    }
    identity->Key = StudyKey(identity->Settings);
    return identity;
  }
};

}  // namespace

void StudyKind::Check(const std::string& file, const StudyRow& row, const char* command) {
  if (row.CommonLayout) {
    laterPoint_ = laterPoint_ || row.Point > 0;
    return;
  }
  if (!seen_) {
    seen_ = true;
    sweep_ = row.Sweep;
    firstFile_ = file;
  } else if (row.Sweep != sweep_) {
    throw StudyError("\"" + file + "\" holds " + (row.Sweep ? "a sweep" : "a batch") + " but \"" +
                     firstFile_ + "\" " + (sweep_ ? "a sweep" : "a batch") + ": " + command +
                     " the CSVs of batches and of sweeps apart");
  }
}

struct StudyLineReader::State {
  std::optional<Layout> layout;
  // Rows of one study come together; its identity is read once and shared by them.
  std::string lastIdentityText;
  std::shared_ptr<const StudyIdentity> identity;
  std::shared_ptr<StudyIdentity> legacy;
  StudyRow row;
};

StudyLineReader::StudyLineReader(std::string name)
    : name_(std::move(name)), state_(std::make_unique<State>()) {
  state_->legacy = std::make_shared<StudyIdentity>();
  state_->legacy->Key = "unnamed";
  state_->legacy->Named = false;
}

StudyLineReader::~StudyLineReader() = default;

bool StudyLineReader::HeaderRead() const {
  return state_->layout.has_value();
}

const std::string& StudyLineReader::Header() const {
  static const std::string none;
  return state_->layout ? state_->layout->Header : none;
}

std::string_view StudyLineReader::Stripped(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on Windows
  // A byte-order mark opens a file, or a file joined to another with cat.
  if (line.starts_with(ByteOrderMark)) line.remove_prefix(ByteOrderMark.size());
  return line;
}

const StudyRow* StudyLineReader::Read(std::string_view whole, long long number, bool tooLong) {
  State& state = *state_;
  const RowReader reader(name_, number);
  if (tooLong) {
    reader.Fail("the line is longer than " + std::to_string(LineReader::MaxLineLength) +
                " bytes: not a row of a study CSV");
  }
  const std::string_view line = Stripped(whole);
  if (line.empty()) return nullptr;
  std::optional<Layout>& layout = state.layout;
  // A row starts with a number (a point or a run) or a scenario; a header with a column name.
  if (line.starts_with("point,") || line.starts_with("scenario,") || line.starts_with("run,") ||
      !layout) {
    layout = ParseHeader(line);
    state.identity.reset();  // the same values may name other settings under other columns
    if (!layout) {
      reader.Fail("not a study CSV: expected the header " + HeaderOutline + ", found " +
                  Quoted(line));
    }
    return nullptr;
  }
  const auto fields = SplitFields(line);
  if (fields.size() != layout->Fields) {
    reader.Fail("expected " + std::to_string(layout->Fields) + " fields as the header " +
                Quoted(layout->Header) + " says, found " + std::to_string(fields.size()));
  }
  StudyRow& row = state.row;
  row = StudyRow{};
  row.Sweep = layout->Sweep;
  std::size_t at = 0;
  if (layout->Sweep) {
    row.Point = reader.Whole<std::int64_t>(fields[0], "point", 0, LargestPoint);
    at = 1;
  }
  if (layout->Legacy) {
    row.Study = state.legacy;
  } else {
    if (layout->Common) {
      row.CommonLayout = true;
      row.Point = reader.Whole<std::int64_t>(fields[2], "point", 0, LargestPoint);
    }
    // The columns that name the study; in the common layout the point among them changes the
    // text but not the study, which is only read again.
    const std::size_t identityFields = (layout->Common ? 3 : 2) + layout->Settings.size();
    const std::string_view text(
        fields[at].data(),
        static_cast<std::size_t>(fields[at + identityFields - 1].end() - fields[at].begin()));
    if (!state.identity || text != state.lastIdentityText) {
      state.identity = reader.ParseIdentity(*layout, fields, at);
      state.lastIdentityText = std::string(text);
    }
    row.Study = state.identity;
    at += identityFields;
    if (layout->Independent) {
      if (fields[at] != "independent") {
        reader.Fail(
            "seeds must be independent, the only rule a file names (a study of common "
            "seeds has no such column), not " +
            Quoted(fields[at]));
      }
      row.IndependentFrom = reader.Whole<std::uint64_t>(fields[at + 1], "first_seed", 0,
                                                        std::numeric_limits<std::uint64_t>::max());
      at += 2;
    }
  }
  if (layout->Sampled) {
    row.Outcome = reader.ParseSampledRound(fields, at, row.Study->Settings, row.Run);
    if (row.Outcome.Seed < static_cast<std::uint64_t>(row.Run)) {
      reader.Fail("sample " + std::to_string(row.Run) + " has seed " +
                  std::to_string(row.Outcome.Seed) +
                  ", so its study's first seed would be below 0: not a round of a study");
    }
    return &row;
  }
  row.Outcome = reader.ParseOutcome(fields, at, row.Study->Settings.Agents, row.Run);
  reader.CheckRun(row);
  return &row;
}

void ReadStudyRows(std::istream& in, const std::string& name,
                   const std::function<void(const StudyRow&)>& take) {
  std::string line;
  LineReader lines(in);
  StudyLineReader rows(name);
  while (lines.Next(line)) {
    if (const StudyRow* row = rows.Read(line, lines.Number(), lines.TooLong())) take(*row);
  }
  if (lines.Failed()) throw CsvError(name + ": cannot be read");
  if (!rows.HeaderRead()) {
    throw CsvError(name + ": empty, not a study CSV with the header " + HeaderOutline);
  }
}

}  // namespace zantrel::studies
