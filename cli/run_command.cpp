#include "run_command.hpp"

#include <iostream>
#include <optional>

#include "csv_recorder.hpp"
#include "output_file.hpp"
#include "run_summary.hpp"
#include "system_seed.hpp"
#include "version.hpp"

namespace zantrel::cli {

std::uint64_t AnnounceSeed(const RunOptions& options) {
  const std::uint64_t seed = options.Seed ? *options.Seed : SeedFromSystem(SeedRemedy);
  // The seed goes out first, so that even a run cut short can be repeated.
  std::cerr << "seed: " << seed << std::endl;
  return seed;
}

void PrintRunSummary(const RunOptions& options, const RunOutcome& outcome) {
  std::cerr << "version: zantrel-cli " ZANTREL_VERSION "\n"
            << RunSummaryText(options.Settings, outcome) << std::flush;
}

int RunCommand(const RunOptions& options) {
  OutputFile output(options.OutputPath);
  const std::uint64_t seed = AnnounceSeed(options);
  CsvRecorder recorder(output.Stream(), options.Agents, options.Payoffs, options.Measures);
  RunOutcome outcome;
  try {
    outcome = RunSeeded(options.Settings, seed, &recorder, false, {}, options.Threads);
  } catch (const CsvWriteError& error) {
    output.Failed(error.Error());
  }
  output.Commit();
  PrintRunSummary(options, outcome);
  return 0;
}

}  // namespace zantrel::cli
