#include "run_command.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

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

// Ctrl-C, SIGTERM or SIGHUP (on Windows Ctrl-Break) during a run end it at the next iteration's
// end, so that the rows of the rounds it finished stay in its CSV and the command says so, as a
// study keeps the runs it finished; a second one ends the program at once, as the signal would
// (with the handlers from before the run, which remove a temporary output).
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

// The handlers for as long as the run goes on; the ones before are put back after.
class RunInterruptible {
 public:
  RunInterruptible() {
    runInterrupt = 0;
    runHandlers = &handlers_.emplace(StopSignals(), InterruptRun);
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
  // A given seed of 0 is used as it is; only an absent one is drawn.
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
    const int signal = runInterrupt;
    std::cerr << "zantrel-cli: "
              << (signal == SIGINT ? std::string("interrupted")
                                   : "stopped by SIG" + std::string(SignalName(signal)))
              << " in round " << stop.Round << " of at most " << options.Settings.RoundLimit
              << ", at iteration " << stop.Iteration << " of " << options.Settings.Iterations
              << ": the CSV holds rows 0 to " << stop.Round - 1 << ", the start and the "
              << stop.Round - 1 << " rounds finished" << std::endl;
    interruptible.Restore();
    // Ended as the signal would have ended it, so that the caller sees 128 + signal.
    ::signal(signal, SIG_DFL);
    raise(signal);
    return 128 + signal;
  }
  output.Commit();
  PrintRunSummary(options, outcome);
  return 0;
}

}  // namespace zantrel::cli
