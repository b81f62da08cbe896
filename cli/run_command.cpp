#include "run_command.hpp"

#include <iostream>
#include <optional>

#include "observer_pair.hpp"
#include "output_file.hpp"
#include "random.hpp"
#include "run.hpp"
#include "stop_rules.hpp"

namespace zantrel::cli {

CsvRecorder::CsvRecorder(std::FILE* out, bool agents, bool payoffs)
    : out_(out), agents_(agents), payoffs_(payoffs) {}

void CsvRecorder::RunBegun(const Population& population, const RunState&) {
  std::fputs("round", out_);
  for (int s = 1; s <= StrategyTotal; ++s) std::fprintf(out_, ",s%d", s);
  if (agents_) {
    for (int a = 1; a <= population.Agents(); ++a) std::fprintf(out_, ",a%d", a);
  }
  if (payoffs_) {
    for (int a = 1; a <= population.Agents(); ++a) std::fprintf(out_, ",p%d", a);
  }
  std::fputc('\n', out_);
  WriteRow(0, population, nullptr);
}

void CsvRecorder::RoundShown(const Population& population, const RunState& state) {
  WriteRow(state.Round, population, &state);
}

void CsvRecorder::WriteRow(int round, const Population& population, const RunState* state) {
  std::fprintf(out_, "%d", round);
  for (int s = 1; s <= StrategyTotal; ++s) std::fprintf(out_, ",%d", population.StrategyCount[s]);
  if (agents_) {
    for (int a = 1; a <= population.Agents(); ++a) {
      std::fprintf(out_, ",%d", population.AgentStrategy[a]);
    }
  }
  if (payoffs_) {
    // Row 0 comes before any round, so its payoff fields stay empty.
    for (int a = 1; a <= population.Agents(); ++a) {
      if (state) {
        std::fprintf(out_, ",%.17g", state->Payoff[a]);
      } else {
        std::fputc(',', out_);
      }
    }
  }
  std::fputc('\n', out_);
}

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
  const std::uint64_t seed = options.Seed ? *options.Seed : SeedFromClock();
  // The seed goes out first, so that even a run cut short can be repeated.
  std::cerr << "seed: " << seed << std::endl;
  return seed;
}

void PrintRunSummary(const RunOptions& options, const RunOutcome& outcome) {
  std::cerr << "scenario: " << options.Settings.Start.Text() << '\n'
            << "rounds run: " << outcome.Rounds << '\n'
            << "stopped by: " << StopRulesText(outcome.StopRules) << '\n'
            << "final group counts:";
  for (int g = 1; g <= GroupTotal; ++g) std::cerr << ' ' << int{outcome.GroupCount[g]};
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
