#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zantrel::outputs {

// "45s", "2m 05s", "1h 03m": a duration as the reports write it.
std::string DurationText(double seconds);

// "10/100 runs, 2.00 runs/s, about 45s left" ("took 50s" once done), as every report says it.
// `unit` names what is counted.
std::string ProgressText(std::uint64_t total, std::uint64_t done, double elapsedSeconds,
                         const std::string& unit = "runs");
// The same after a bar of '#' for the runs done: "[#########.....................] 10/100 ...".
std::string ProgressBar(std::uint64_t total, std::uint64_t done, double elapsedSeconds,
                        const std::string& unit = "runs");

// Shows how far a batch has got on a stream meant for people (stderr): on a terminal a bar
// redrawn in place with the runs done, the rate and the time left; elsewhere, such as a log
// file, a plain line every few seconds, so logs stay short and readable.
class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr Clock::duration TerminalInterval = std::chrono::milliseconds(200);
  static constexpr Clock::duration PlainInterval = std::chrono::seconds(5);

  // `label` opens each plain line ("batch: 10/100 runs, ...").
  Progress(std::uint64_t total, std::FILE* out, bool terminal, Clock::time_point start,
           std::string label = "batch", std::string unit = "runs");
  // Ends a bar left half-way by an error, so that the error's message starts a line of its own.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Reports `done` runs when the last report is old enough.
  void Update(std::uint64_t done, Clock::time_point now);
  // The closing report, always written.
  void Finish(std::uint64_t done, Clock::time_point now);

 private:
  std::uint64_t total_;
  std::string label_;
  std::string unit_;
  std::FILE* out_;
  bool terminal_;
  Clock::time_point start_;
  Clock::time_point lastReport_;
  bool lineOpen_ = false;  // a bar is on the terminal's current line
};

}  // namespace zantrel::outputs
