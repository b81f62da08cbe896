#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "population.hpp"

namespace zantrel::cli {

struct BatchOptions {
  ModelSettings Settings;
  std::optional<std::uint64_t> Seed;  // the first run's; from the clock when absent
  int Runs = 1;
  int Jobs = 1;
  std::string OutputPath;  // no CSV when empty
};

// `zantrel-cli batch`: the runs in parallel, one CSV row per run into the output file as the
// runs finish in order, progress on stderr, the summary table on stdout. Returns the exit code.
int BatchCommand(const BatchOptions& options);

// The default for --jobs: every core the system reports.
int DefaultJobs();

}  // namespace zantrel::cli
