#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "csv_recorder.hpp"
#include "population.hpp"
#include "run_observer.hpp"

namespace zantrel::cli {

struct RunOptions {
  ModelSettings Settings;
  std::optional<std::uint64_t> Seed;  // from the system's entropy source when absent
  bool Agents = false;                // add a1..aN
  bool Payoffs = false;               // add p1..pN
  std::string OutputPath;             // stdout when empty
  std::string PngPath;                // no picture when empty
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

// The seed of a run, given or from the system's entropy source, printed on stderr before the run
// starts.
std::uint64_t AnnounceSeed(const RunOptions& options);

// The summary of a run on stderr: seed aside, the program's version, the scenario, the rounds
// run, the stop rules and the final count of each group by name.
void PrintRunSummary(const RunOptions& options, const RunOutcome& outcome);

// `zantrel-cli run`: the CSV to stdout or a file, the summary to stderr. Returns the exit code.
int RunCommand(const RunOptions& options);

}  // namespace zantrel::cli
