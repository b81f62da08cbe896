#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "population.hpp"
#include "run_observer.hpp"

namespace zantrel::cli {

struct RunOptions {
  ModelSettings Settings;
  std::optional<std::uint64_t> Seed;  // from the clock when absent
  bool Agents = false;                // add a1..aN
  bool Payoffs = false;               // add p1..pN
  std::string OutputPath;             // stdout when empty
  std::string PngPath;                // no picture when empty
};

// Writes the CSV of a run: row 0 after the set-up, then one row per round after its mutation.
class CsvRecorder : public RunObserver {
 public:
  CsvRecorder(std::FILE* out, bool agents, bool payoffs);
  void RunBegun(const Population& population, const RunState& state) override;
  void RoundShown(const Population& population, const RunState& state) override;

 private:
  void WriteRow(int round, const Population& population, const RunState* state);

  std::FILE* out_;
  bool agents_;
  bool payoffs_;
};

// The outcome of one run, as the summary reports it.
struct RunOutcome {
  std::uint64_t Seed = 0;
  int Rounds = 0;
  unsigned StopRules = 0;
  int Agents = ScenarioAgentCount;
  OneBased<AgentTally, GroupTotal> GroupCount{};
  OneBased<AgentTally, StrategyTotal> StrategyCount{};
  // The group counts after the set-up (round 0) and after every round, when asked for.
  std::vector<OneBased<AgentTally, GroupTotal>> Trajectory;
};

// Runs one seeded run, reporting to `observer` (which may be null), and records the trajectory
// of its group counts if asked to.
RunOutcome RunSeeded(const ModelSettings& settings, std::uint64_t seed, RunObserver* observer,
                     bool trajectory = false);

// The seed of a run, given or from the clock, printed on stderr before the run starts.
std::uint64_t AnnounceSeed(const RunOptions& options);

// The summary of a run on stderr: seed aside, the scenario, the rounds run, the stop rules and
// the final group counts.
void PrintRunSummary(const RunOptions& options, const RunOutcome& outcome);

// `zantrel-cli run`: the CSV to stdout or a file, the summary to stderr. Returns the exit code.
int RunCommand(const RunOptions& options);

}  // namespace zantrel::cli
