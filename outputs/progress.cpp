/*
 * Turns a count of finished work and the time spent on it into progress reports on a stream.
 * Update drops calls that come too soon after the last report, then formats either a bar line or a
 * plain line; both share the same text of count, rate and time. Finish goes through Update as
 * well. The clock is never read here: callers pass in the time.
 */
#include "progress.hpp"

#include <utility>

namespace zantrel::outputs {

namespace {

constexpr int BarWidth = 30;

}  // namespace

std::string DurationText(double seconds) {
  // Rounded before the unit is chosen, so 59.6 seconds becomes 60 and reads "1m 00s", not "60s".
  const auto whole = static_cast<long long>(seconds + 0.5);
  char buffer[48];
  if (whole >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%lldh %02lldm", whole / 3600, whole / 60 % 60);
  } else if (whole >= 60) {
    std::snprintf(buffer, sizeof buffer, "%lldm %02llds", whole / 60, whole % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%llds", whole);
  }
  return buffer;
}

Progress::Progress(std::uint64_t total, std::FILE* out, bool terminal, Clock::time_point start,
                   std::string label, std::string unit)
    : total_(total),
      label_(std::move(label)),
      unit_(std::move(unit)),
      out_(out),
      terminal_(terminal),
      start_(start),
      lastReport_(start) {}

Progress::~Progress() {
  if (lineOpen_) std::fputc('\n', out_);
}

std::string ProgressText(std::uint64_t total, std::uint64_t done, double elapsed,
                         const std::string& unit) {
  const double rate = elapsed > 0 ? done / elapsed : 0.0;
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " " + unit;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, ", %.2f %s/s", rate, unit.c_str());
  text += buffer;
  if (done >= total) {
    text += ", took " + DurationText(elapsed);
  } else if (done > 0) {
    text += ", about " + DurationText((total - done) / rate) + " left";
  }
  return text;
}

std::string ProgressBar(std::uint64_t total, std::uint64_t done, double elapsed,
                        const std::string& unit) {
  // Integer division rounds down: 10 of 100 fills 3 of the 30 places, and the bar is full only
  // once done reaches total. A total of zero gives a full bar instead of a division by zero.
  const auto filled = total ? static_cast<int>(BarWidth * done / total) : BarWidth;
  return "[" + std::string(filled, '#') + std::string(BarWidth - filled, '.') + "] " +
         ProgressText(total, done, elapsed, unit);
}

void Progress::Update(std::uint64_t done, Clock::time_point now) {
  // lastReport_ begins at the start time, so a batch shorter than one interval prints nothing
  // until Finish.
  if (now - lastReport_ < (terminal_ ? TerminalInterval : PlainInterval)) return;
  lastReport_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  if (terminal_) {
    // \033[K clears what a longer earlier line left behind.
    std::fprintf(out_, "\r%s\033[K", ProgressBar(total_, done, elapsed, unit_).c_str());
    lineOpen_ = true;
  } else {
    std::fprintf(out_, "%s: %s\n", label_.c_str(),
                 ProgressText(total_, done, elapsed, unit_).c_str());
  }
  std::fflush(out_);
}

void Progress::Finish(std::uint64_t done, Clock::time_point now) {
  // Backdated by exactly one interval, which Update's strict "less than" test lets through.
  lastReport_ = now - (terminal_ ? TerminalInterval : PlainInterval);
  Update(done, now);
  if (lineOpen_) std::fputc('\n', out_);
  // Cleared so that the destructor does not end the line a second time.
  lineOpen_ = false;
  std::fflush(out_);
}

}  // namespace zantrel::outputs
