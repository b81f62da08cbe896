#include "run_binding.hpp"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "csv_recorder.hpp"
#include "model_settings.hpp"
#include "observer_pair.hpp"
#include "progress.hpp"
#include "python_signals.hpp"
#include "round_fields.hpp"
#include "round_view.hpp"
#include "run_outcome.hpp"
#include "stop_rules.hpp"
#include "summary_table.hpp"
#include "sweep_grid.hpp"
#include "system_seed.hpp"
#include "text_fields.hpp"

namespace zantrel::python {

namespace py = pybind11;
using studies::RunOutcome;

namespace {

// Stops a run at a round end once Python has raised (Ctrl-C); the run loop itself knows no
// cancellation, only its observer.
class RunStopped : public std::exception {};

// The rows of a run as arrays: the strategy counts always, each agent's strategy and payoff when
// asked for; Python's signal handlers get their turn at round ends.
class RunRecorder : public RunObserver {
 public:
  RunRecorder(bool agents, bool payoffs, PythonSignals& signals)
      : agents_(agents), payoffs_(payoffs), signals_(signals) {}

  void RunBegun(const Population& population, const RunState&) override {
    // Set before Record, whose agent loops run up to it; Run later takes it as the column count of
    // the agent matrices.
    agentCount_ = population.Agents();
    Record(population, nullptr);
  }
  void RoundShown(const Population& population, const RunState& state) override {
    Record(population, &state);
    // The row is recorded first. The handlers get a turn at most every 100 ms, so a Ctrl-C can
    // wait that long, and then for the next round end.
    if (!signals_.PollEvery(std::chrono::milliseconds(100))) throw RunStopped();
  }

  int AgentCount() const { return agentCount_; }
  std::vector<std::int32_t> StrategyCounts, AgentStrategies;
  std::vector<double> Payoffs;

 private:
  // Appends one row to the flat vectors. The model's arrays count from 1 and the columns from 0,
  // so agent a lands in column a - 1. With 3 agents, the starting row and two rounds leave 9
  // payoffs, of which the first three are NaN.
  void Record(const Population& population, const RunState* state) {
    for (int s = 1; s <= StrategyTotal; ++s) StrategyCounts.push_back(population.StrategyCount[s]);
    for (int a = 1; agents_ && a <= agentCount_; ++a) {
      AgentStrategies.push_back(population.AgentStrategy[a]);
    }
    // Row 0 comes before any round, so it has no payoffs.
    for (int a = 1; payoffs_ && a <= agentCount_; ++a) {
      Payoffs.push_back(state ? state->Payoff[a] : std::numeric_limits<double>::quiet_NaN());
    }
  }

  bool agents_, payoffs_;
  PythonSignals& signals_;
  int agentCount_ = 0;
};

// Copies a flat vector, filled row by row, into a two-dimensional array, whose default row-major
// layout has the same order. The row count follows from the length: 12 values in 4 columns make 3
// rows. The vector must hold whole rows, since the copy takes all its values. Zero columns give
// zero rows instead of a division by zero.
template <class Number>
py::array_t<Number> Matrix(std::vector<Number> values, std::size_t columns) {
  const std::size_t rows = columns == 0 ? 0 : values.size() / columns;
  py::array_t<Number> array({rows, columns});
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

ModelSettings SettingsFrom(const std::vector<SettingAssignment>& assignments) {
  return studies::SettingsOf(assignments);
}

// Hands each round's view to `onRound`, a Python function; what it returns is collected. Called
// on the thread of the run, which takes the GIL for the call. An exception stops the run and is
// kept to be raised as it is.
RoundRecorder::Listener CallEachRound(const py::object& onRound, py::list& measures,
                                      PythonSignals& signals) {
  return [&onRound, &measures, &signals](const RoundView& view) {
    const bool going = signals.Poll([&] { measures.append(onRound(*RoundFields(view))); });
    if (!going) throw RunStopped();
  };
}

// One run, with the GIL released while it goes on.
py::dict Run(const std::vector<SettingAssignment>& assignments, std::uint64_t seed, bool agents,
             bool payoffs, const py::object& onRound, int threads) {
  const ModelSettings settings = SettingsFrom(assignments);
  PythonSignals signals;
  RunRecorder recorder(agents, payoffs, signals);
  py::list measures;
  std::optional<RoundRecorder> rounds;
  std::optional<studies::ObserverPair> both;
  RunObserver* observer = &recorder;
  if (!onRound.is_none()) {
    observer = &both.emplace(recorder, rounds.emplace(CallEachRound(onRound, measures, signals)));
  }
  RunOutcome outcome;
  try {
    py::gil_scoped_release release;
    outcome = studies::RunSeeded(settings, seed, observer, true, {}, threads);
  } catch (const RunStopped&) {
  }
  signals.RaiseKept();

  std::vector<std::int32_t> groups;
  for (const auto& counts : outcome.Trajectory) {
    for (int g = 1; g <= GroupTotal; ++g) groups.push_back(counts[g]);
  }
  py::list stopped;
  for (std::size_t bit = 0; bit < std::size(StopRuleNames); ++bit) {
    if (outcome.StopRules & (1u << bit)) stopped.append(std::string(StopRuleNames[bit]));
  }
  py::dict result;
  result["seed"] = seed;
  result["rounds"] = outcome.Rounds;
  result["stopped_by"] = stopped;
  result["stopped_text"] = StopRulesText(outcome.StopRules);
  result["group_counts"] = Matrix(std::move(groups), GroupTotal);
  result["strategy_counts"] = Matrix(std::move(recorder.StrategyCounts), StrategyTotal);
  const auto agentCount = static_cast<std::size_t>(recorder.AgentCount());
  result["agent_strategies"] =
      agents ? py::object(Matrix(std::move(recorder.AgentStrategies), agentCount)) : py::none();
  result["payoffs"] =
      payoffs ? py::object(Matrix(std::move(recorder.Payoffs), agentCount)) : py::none();
  py::dict changed;
  for (const auto& [name, value] : NonDefaultSettings(settings)) changed[name.c_str()] = value;
  result["scenario"] = settings.Start.Text();
  result["round_limit"] = settings.RoundLimit;
  result["changed"] = changed;
  result["settings"] = SettingTexts(settings);
  result["measures"] = onRound.is_none() ? py::object(py::none()) : py::object(measures);
  return result;
}

// The CSV of `zantrel-cli run`, written by its own recorder: the run made again from its seed,
// which gives the same rows.
std::string RunCsv(const std::vector<SettingAssignment>& assignments, std::uint64_t seed,
                   bool agents, bool payoffs) {
  const ModelSettings settings = SettingsFrom(assignments);
  char* buffer = nullptr;
  std::size_t size = 0;
  // The stream sets buffer and size when it is flushed or closed, so they are read only after the
  // fclose below.
  std::FILE* out = open_memstream(&buffer, &size);
  if (out == nullptr) throw std::bad_alloc();
  // Holds references to the locals, so clearing `out` after the close keeps the destructor from
  // closing twice. If the run throws, the destructor closes the stream first and then frees the
  // text, because closing can still move the buffer.
  struct Buffer {
    std::FILE*& Out;
    char*& Text;
    ~Buffer() {
      if (Out) std::fclose(Out);
      std::free(Text);
    }
  } owned{out, buffer};
  {
    // This block ends the recorder's life while its stream is still open, and takes the GIL back
    // before the text is returned.
    py::gil_scoped_release release;
    CsvRecorder recorder(out, agents, payoffs);
    studies::RunSeeded(settings, seed, &recorder);
  }
  const int closed = std::fclose(out);
  out = nullptr;
  if (closed != 0) throw std::bad_alloc();
  return std::string(buffer, size);
}

// The names of a range "use a, b or c", when it is one: a setting that takes one of a few
// names.
std::vector<std::string> ChoicesOf(const std::string& range) {
  const std::string prefix = "use ";
  if (range.rfind(prefix, 0) != 0) return {};
  std::string list = range.substr(prefix.size());
  // "a, b or c" as "a, b, c"
  for (std::size_t at; (at = list.find(" or ")) != std::string::npos;) list.replace(at, 4, ", ");
  std::vector<std::string> names;
  for (std::size_t begin = 0;;) {
    const std::size_t end = list.find(", ", begin);
    const std::string name = list.substr(begin, end - begin);
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) {
      return {};
    }
    names.push_back(name);
    if (end == std::string::npos) break;
    begin = end + 2;
  }
  return names.size() >= 2 ? names : std::vector<std::string>{};
}

// The settings as the command line takes them: name, default text, range and the kind of value,
// from the model's own table, so that a setting added there shows up in Python's help and stubs.
// The kind is read from the words of the range where the model says no more: "a whole number"
// is an integer, "a decimal number" a float, "use a, b or c" one of those names ("choice");
// the stop rules combine; anything else is a text.
py::list SettingsTable() {
  const ModelSettings defaults;
  py::list table;
  for (const std::string_view name : SettingNames) {
    const std::string range = SettingRange(name);
    const std::vector<std::string> choices = ChoicesOf(range);
    std::string kind = "text";
    if (name == "stop") {
      kind = "stop";
    } else if (range.rfind("a whole number", 0) == 0) {
      kind = "int";
    } else if (range.rfind("a decimal number", 0) == 0) {
      kind = "float";
    } else if (!choices.empty()) {
      kind = "choice";
    }
    py::dict row;
    row["name"] = std::string(name);
    row["default"] = SettingText(defaults, name);
    row["range"] = range;
    row["kind"] = kind;
    row["choices"] = choices;
    table.append(row);
  }
  return table;
}

}  // namespace

void AddRunFunctions(py::module_& module) {
  module.def("run", &Run, py::arg("assignments"), py::arg("seed"), py::arg("agents"),
             py::arg("payoffs"), py::arg("on_round"), py::arg("threads"),
             "One run of the model from settings given as (name, text) pairs; a dict of its "
             "results.");
  module.def("run_csv", &RunCsv, py::arg("assignments"), py::arg("seed"), py::arg("agents"),
             py::arg("payoffs"), "The CSV that `zantrel-cli run` writes for the same run.");
  module.def(
      "check_settings",
      [](const std::vector<SettingAssignment>& assignments) {
        return SettingTexts(SettingsFrom(assignments));
      },
      py::arg("assignments"), "Checks settings as the command line does; all of them as texts.");
  module.def(
      "parse_scenario", [](const std::string& text) { return studies::ParseScenario(text); },
      py::arg("text"), "A scenario's index from its name or index, as --scenario reads it.");
  module.def(
      "parse_positive",
      [](const std::string& text, const std::string& what) {
        return studies::ParsePositive(text, what);
      },
      py::arg("text"), py::arg("what"), "A whole number from 1, as the command line reads it.");
  module.def(
      "parse_seed",
      [](const std::string& text, const std::string& what) {
        return studies::ParseSeed(text, what);
      },
      py::arg("text"), py::arg("what"), "An unsigned 64-bit seed, as the command line reads it.");
  module.def(
      "system_seed", [] { return SeedFromSystem("give one with seed="); },
      "A seed from the operating system's entropy source, as the command line draws it.");
  py::list names;
  for (const std::string_view name : SettingNames) names.append(std::string(name));
  module.attr("SETTING_NAMES") = names;
  module.attr("SETTINGS") = SettingsTable();
  py::list rules;
  for (std::size_t bit = 0; bit < std::size(StopRuleNames); ++bit) {
    if ((1u << bit) & OptionalStopRules) rules.append(std::string(StopRuleNames[bit]));
  }
  module.attr("STOP_RULE_NAMES") = rules;
  py::list updates;
  for (const std::string_view name : UpdateRuleNames()) updates.append(std::string(name));
  module.attr("UPDATE_RULE_NAMES") = updates;
  module.def("progress_text", &outputs::ProgressText, py::arg("total"), py::arg("done"),
             py::arg("elapsed"), py::arg("unit") = "runs",
             "A study's progress in the command line's words.");
  module.def("progress_bar", &outputs::ProgressBar, py::arg("total"), py::arg("done"),
             py::arg("elapsed"), py::arg("unit") = "runs",
             "The same after the command line's bar.");
  module.attr("PROGRESS_INTERVALS") =
      py::make_tuple(std::chrono::duration<double>(outputs::Progress::TerminalInterval).count(),
                     std::chrono::duration<double>(outputs::Progress::PlainInterval).count());
  py::list scenarios;
  for (const std::string_view name : ScenarioNames) scenarios.append(std::string(name));
  module.attr("SCENARIO_NAMES") = scenarios;
  py::list groups;
  for (int g = 1; g <= GroupTotal; ++g) groups.append(studies::GroupName(g));
  module.attr("GROUP_NAMES") = groups;
}

}  // namespace zantrel::python
