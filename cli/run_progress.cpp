/*
 * Turns how far a run has got into a line of text, and redraws that line in place on a terminal.
 * At the end of an iteration the observer looks for an interrupt first, and then the clock decides
 * whether a new line is due. Drawing and wiping share the width of the line on the terminal, so
 * that exactly that much is blanked.
 */
#include "run_progress.hpp"

#include "progress.hpp"
#include "run_state.hpp"

namespace zantrel::cli {

using outputs::DurationText;

std::string RunProgressText(const ModelSettings& settings, int round, int iteration,
                            double elapsedSeconds) {
  // Finished rounds count in full: round 3, iteration 120 of 300 gives 2 x 300 + 120 = 720.
  // Computed in double, so that large limits cannot overflow an int.
  const double done =
      (static_cast<double>(round) - 1) * settings.Iterations + static_cast<double>(iteration);
  const double total = static_cast<double>(settings.RoundLimit) * settings.Iterations;
  const double rate = elapsedSeconds > 0 ? done / elapsedSeconds : 0.0;
  char text[160];
  std::snprintf(text, sizeof text, "round %d of %d, iteration %d of %d, %.0f iterations/s", round,
                settings.RoundLimit, iteration, settings.Iterations, rate);
  std::string line = text;
  if (rate > 0) line += ", at most " + DurationText((total - done) / rate) + " left";
  return line;
}

RunProgress::RunProgress(const ModelSettings& settings, std::FILE* out, bool terminal,
                         const volatile std::sig_atomic_t* interrupt)
    : settings_(settings), out_(out), terminal_(terminal), interrupt_(interrupt) {}

RunProgress::~RunProgress() {
  Wipe();
}

void RunProgress::Wipe() {
  if (lineWidth_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(lineWidth_, ' ').c_str());
  std::fflush(out_);
  lineWidth_ = 0;
}

void RunProgress::IterationSettled(const Population&, const RunState& state) {
  // Tested before `terminal_`, so that an interrupt also ends a run that draws nothing.
  if (interrupt_ != nullptr && *interrupt_ != 0) {
    Wipe();
    throw RunInterrupted{state.Round, state.Iteration};
  }
  if (!terminal_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < Delay || now - lastReport_ < Interval) return;
  lastReport_ = now;
  const std::string line = RunProgressText(settings_, state.Round, state.Iteration,
                                           std::chrono::duration<double>(now - start_).count());
  // Padded to the width of the line before, so that no end of it is left.
  std::fprintf(out_, "\r%-*s", static_cast<int>(lineWidth_), line.c_str());
  std::fflush(out_);
  lineWidth_ = std::max(lineWidth_, line.size());
}

void RunProgress::RunEnded(const Population&, const RunState&) {
  Wipe();
}

}  // namespace zantrel::cli
