#include "run_command.hpp"

#include <iostream>
#include <optional>

#include "csv_recorder.hpp"
#include "output_file.hpp"
#include "stop_rules.hpp"
#include "summary_table.hpp"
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
  CsvRecorder recorder(output.Stream(), options.Agents, options.Payoffs, options.Measures);
  const RunOutcome outcome = RunSeeded(options.Settings, seed, &recorder);
  output.Commit();
  PrintRunSummary(options, outcome);
  return 0;
}

}  // namespace zantrel::cli
