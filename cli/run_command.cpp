#include "run_command.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

#include "csv_recorder.hpp"
#include "observer_pair.hpp"
#include "output_file.hpp"
#include "run_progress.hpp"
#include "run_summary.hpp"
#include "stop_signals.hpp"
#include "system_seed.hpp"
#include "version.hpp"

namespace zantrel::cli {

namespace {

// Ctrl-C during a run ends it at the next iteration's end, so that the rows of the rounds it
// finished stay in its CSV; a second one ends the program at once, as the signal would (with
// the handler from before the run, which removes a temporary output).
volatile std::sig_atomic_t runInterrupt = 0;
const SignalHandlers* runHandlers = nullptr;

void InterruptRun(int signal) {
  if (runInterrupt != 0) {
    runHandlers->PutBack();
    raise(signal);
    return;
  }
  runInterrupt = signal;
}

// The handler for as long as the run goes on; the one before is put back after.
class RunInterruptible {
 public:
  RunInterruptible() {
    runInterrupt = 0;
    runHandlers = &handlers_.emplace(std::vector<int>{SIGINT}, InterruptRun);
  }
  ~RunInterruptible() { runHandlers = nullptr; }
  RunInterruptible(const RunInterruptible&) = delete;
  RunInterruptible& operator=(const RunInterruptible&) = delete;

  void Restore() { handlers_->Restore(); }

 private:
  std::optional<SignalHandlers> handlers_;
};

}  // namespace

std::uint64_t AnnounceSeed(const RunOptions& options) {
  const std::uint64_t seed = options.Seed ? *options.Seed : SeedFromSystem(SeedRemedy);
  // The seed goes out first, so that even a run cut short can be repeated.
  std::cerr << "seed: " << seed << std::endl;
  return seed;
}

void PrintRunSummary(const RunOptions& options, const RunOutcome& outcome) {
  std::cerr << "version: zantrel-cli " << Version() << "\n"
            << RunSummaryText(options.Settings, outcome) << std::flush;
}

int RunCommand(const RunOptions& options) {
  OutputFile output(options.OutputPath);
  const std::uint64_t seed = AnnounceSeed(options);
  CsvRecorder recorder(output.Stream(), options.Agents, options.Payoffs, options.Measures);
  RunInterruptible interruptible;
  RunOutcome outcome;
  try {
    RunProgress progress(options.Settings, stderr, isatty(fileno(stderr)) != 0, &runInterrupt);
    ObserverPair watched(recorder, progress);
    outcome = RunSeeded(options.Settings, seed, &watched, false, {}, options.Threads);
  } catch (const CsvWriteError& error) {
    output.Failed(error.Error());
  } catch (const RunInterrupted& stop) {
    // The rows of the rounds finished are whole: they are kept, and the file put in place.
    output.Commit();
    std::cerr << "zantrel-cli: interrupted in round " << stop.Round << " of at most "
              << options.Settings.RoundLimit << ", at iteration " << stop.Iteration << " of "
              << options.Settings.Iterations << ": the CSV holds rows 0 to " << stop.Round - 1
              << ", the start and the " << stop.Round - 1 << " rounds finished" << std::endl;
    interruptible.Restore();
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    return 130;
  }
  output.Commit();
  PrintRunSummary(options, outcome);
  return 0;
}

}  // namespace zantrel::cli
