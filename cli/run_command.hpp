#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "model_settings.hpp"
#include "run_outcome.hpp"

namespace zantrel::cli {

struct RunOptions {
  ModelSettings Settings;
  std::optional<std::uint64_t> Seed;  // from the system's entropy source when absent
  bool Agents = false;                // add a1..aN
  bool Payoffs = false;               // add p1..pN
  bool Measures = false;              // add each round's measures (MeasureNames)
  std::string OutputPath;             // stdout when empty
  std::string PngPath;                // no picture when empty
  std::string PlotPath;               // no figure of the whole run when empty
  int Threads = 1;                    // that share the run under direct sampling
};

// The seed of a run, given or from the system's entropy source, printed on stderr before the run
// starts.
std::uint64_t AnnounceSeed(const RunOptions& options);

// The summary of a run on stderr: seed aside, the program's version, the scenario, the rounds
// run, the stop rules and the final count of each group by name.
void PrintRunSummary(const RunOptions& options, const RunOutcome& outcome);

// `zantrel-cli run`: the CSV to stdout or a file, the summary to stderr. Returns the exit code.
int RunCommand(const RunOptions& options);

}  // namespace zantrel::cli
