/*
 * Runs one set of settings over consecutive seeds, sending each outcome both to an optional CSV
 * file and to the statistics behind the final table. The seed range is checked before the file is
 * opened, and the file is closed before the table is printed, so a write error ends the command
 * without a summary. Progress and the study's description go to stderr, leaving stdout to the
 * table.
 */
#include "batch_command.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <thread>

#include "arguments.hpp"
#include "batch_runner.hpp"
#include "outcome_row.hpp"
#include "progress.hpp"
#include "random.hpp"
#include "study_statistics.hpp"
#include "summary_table.hpp"

namespace zantrel::cli {

namespace {

// The rows go straight into the named file and each is flushed as soon as it is written: a
// study that is cut short keeps every run it finished in order, unlike `run`, whose CSV only
// appears once complete.
class RowFile {
 public:
  // An empty path leaves stream_ null, which turns Write and Close into no-ops, so callers need
  // not ask whether a file was wanted.
  explicit RowFile(const std::string& path) : path_(path) {
    if (path_.empty()) return;
    stream_ = std::fopen(path_.c_str(), "w");
    if (stream_ == nullptr) {
      throw UsageError("cannot write the output file \"" + path_ + "\": " + std::strerror(errno));
    }
  }
  // Closes the file when an exception skips Close; a failure here goes unreported.
  ~RowFile() {
    if (stream_) std::fclose(stream_);
  }
  RowFile(const RowFile&) = delete;
  RowFile& operator=(const RowFile&) = delete;

  void Write(const std::string& text) {
    if (stream_ == nullptr) return;
    if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() ||
        std::fflush(stream_) != 0) {
      Fail();
    }
  }

  void Close() {
    if (stream_ == nullptr) return;
    const int result = std::fclose(stream_);
    // Cleared before the result is checked: fclose ends the stream even when it fails, and the
    // destructor must not close it again.
    stream_ = nullptr;
    if (result != 0) Fail();
  }

 private:
  [[noreturn]] void Fail() const {
    throw std::runtime_error("writing the output file \"" + path_ +
                             "\" failed: " + std::strerror(errno));
  }

  std::string path_;
  std::FILE* stream_ = nullptr;
};

}  // namespace

int DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  // The standard lets hardware_concurrency return 0 when the count is unknown.
  return cores == 0 ? 1 : static_cast<int>(cores);
}

int BatchCommand(const BatchOptions& options) {
  const std::uint64_t seed = options.Seed ? *options.Seed : SeedFromClock();
  const auto lastOffset = static_cast<std::uint64_t>(options.Runs - 1);
  // Subtracting from the maximum avoids the wraparound that seed + lastOffset could hit. With 3
  // runs lastOffset is 2, so the largest seed accepted is the maximum minus 2. This relies on Runs
  // being at least 1.
  if (seed > std::numeric_limits<std::uint64_t>::max() - lastOffset) {
    throw UsageError("--seed " + std::to_string(seed) + " with --runs " +
                     std::to_string(options.Runs) + " goes past the largest seed " +
                     std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                     ": give a smaller --seed or fewer --runs");
  }
  RowFile rows(options.OutputPath);

  // The seed goes out first, so that a study cut short can be repeated or continued.
  std::cerr << "seed: " << seed << '\n'
            << "scenario: " << options.Settings.Start.Text()
            << ", round limit: " << options.Settings.RoundLimit << ", runs: " << options.Runs
            << " (seeds " << seed << ".." << seed + lastOffset << "), jobs: " << options.Jobs
            << std::endl;

  rows.Write(OutcomeHeader() + '\n');
  StudyStatistics statistics;
  Progress progress(static_cast<std::uint64_t>(options.Runs), stderr, isatty(STDERR_FILENO) == 1,
                    Progress::Clock::now());
  StudyCallbacks callbacks;
  // With a single point in the plan, job numbers equal run numbers. RunStudy delivers on the
  // calling thread, so neither the file nor the statistics needs a lock.
  callbacks.Deliver = [&](std::int64_t run, const RunOutcome& outcome) {
    rows.Write(OutcomeRow(run, outcome));
    statistics.Add(outcome);
  };
  callbacks.Tick = [&](std::int64_t finished) {
    progress.Update(static_cast<std::uint64_t>(finished), Progress::Clock::now());
  };
  const StudyPlan plan{{options.Settings}, seed, options.Runs, false};
  RunStudy(plan, {0, 1, plan.JobCount()}, options.Jobs, callbacks);
  progress.Finish(statistics.Runs(), Progress::Clock::now());
  rows.Close();

  std::cout << SummaryTable(statistics) << std::flush;
  if (!std::cout) throw std::runtime_error("writing to stdout failed");
  return 0;
}

}  // namespace zantrel::cli
