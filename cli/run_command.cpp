#include "run_command.hpp"

#include <iostream>
#include <optional>

#include "observer_pair.hpp"
#include "output_file.hpp"
#include "run.hpp"
#include "stop_rules.hpp"
#include "summary_table.hpp"
#include "system_seed.hpp"
#include "version.hpp"

namespace zantrel::cli {

namespace {

// The group counts of a run after its set-up and after every round.
class TrajectoryRecorder : public RunObserver {
 public:
  explicit TrajectoryRecorder(std::vector<OneBased<AgentTally, GroupTotal>>& trajectory)
      : trajectory_(trajectory) {}
  void RunBegun(const Population& population, const RunState&) override {
    trajectory_.push_back(population.GroupCount);
  }
  void RoundShown(const Population& population, const RunState&) override {
    trajectory_.push_back(population.GroupCount);
  }

 private:
  std::vector<OneBased<AgentTally, GroupTotal>>& trajectory_;
};

}  // namespace

RunOutcome RunSeeded(const ModelSettings& settings, std::uint64_t seed, RunObserver* observer,
                     bool trajectory) {
  RunOutcome outcome;
  Population population;
  Xoshiro256 random(seed);
  TrajectoryRecorder recorder(outcome.Trajectory);
  std::optional<ObserverPair> both;
  RunObserver* reporting = observer;
  if (trajectory && observer) {
    reporting = &both.emplace(recorder, *observer);
  } else if (trajectory) {
    reporting = &recorder;
  }
  Run run(population, random, reporting);
  run.Execute(settings);
  outcome.Seed = seed;
  outcome.Agents = population.Agents();
  outcome.Rounds = run.State().Round;
  outcome.StopRules = run.State().StopRules;
  outcome.GroupCount = population.GroupCount;
  outcome.StrategyCount = population.StrategyCount;
  return outcome;
}

std::uint64_t AnnounceSeed(const RunOptions& options) {
  const std::uint64_t seed = options.Seed ? *options.Seed : SeedFromSystem();
  // The seed goes out first, so that even a run cut short can be repeated.
  std::cerr << "seed: " << seed << std::endl;
  return seed;
}

void PrintRunSummary(const RunOptions& options, const RunOutcome& outcome) {
  std::cerr << "version: zantrel-cli " ZANTREL_VERSION "\n"
            << "scenario: " << options.Settings.Start.Text() << '\n';
  std::string changed;
  for (const auto& [name, value] : NonDefaultSettings(options.Settings)) {
    if (name != "start") changed += (changed.empty() ? "" : ", ") + name + "=" + value;
  }
  if (!changed.empty()) std::cerr << "settings: " << changed << '\n';
  std::cerr << "rounds run: " << outcome.Rounds << '\n'
            << "stopped by: " << StopRulesText(outcome.StopRules) << '\n'
            << "final group counts:";
  for (int g = 1; g <= GroupTotal; ++g) {
    std::cerr << (g == 1 ? " " : ", ") << GroupName(g) << ' ' << int{outcome.GroupCount[g]};
  }
  std::cerr << std::endl;
}

int RunCommand(const RunOptions& options) {
  OutputFile output(options.OutputPath);
  const std::uint64_t seed = AnnounceSeed(options);
  CsvRecorder recorder(output.Stream(), options.Agents, options.Payoffs);
  const RunOutcome outcome = RunSeeded(options.Settings, seed, &recorder);
  output.Commit();
  PrintRunSummary(options, outcome);
  return 0;
}

}  // namespace zantrel::cli
