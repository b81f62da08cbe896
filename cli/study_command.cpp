#include "study_command.hpp"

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
#include "output_file.hpp"
#include "progress.hpp"
#include "study_statistics.hpp"
#include "summary_table.hpp"
#include "system_seed.hpp"
#include "version.hpp"

namespace zantrel::cli {

namespace {

// The rows go straight into the named file and each is flushed as soon as it is written: a
// study that is cut short keeps every run it finished in order, unlike `run`, whose CSV only
// appears once complete.
class RowFile {
 public:
  explicit RowFile(const std::string& path) : path_(path) {
    if (path_.empty()) return;
    ResolveOutput(path_);  // refuses a folder or a missing folder as `run` does
    stream_ = std::fopen(path_.c_str(), "w");
    if (stream_ == nullptr) {
      throw UsageError("cannot write the output file \"" + path_ + "\": " + std::strerror(errno));
    }
  }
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
  return cores == 0 ? 1 : static_cast<int>(cores);
}

namespace {

// The names of the settings a sweep varies, as the CSV's columns name them.
std::vector<std::string> VariedNames(const StudyDesign& design) {
  std::vector<std::string> names;
  for (const Variation& variation : design.Varied) names.push_back(variation.Name);
  return names;
}

std::string Plural(std::int64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

int StudyCommand(const StudyOptions& options) {
  const std::vector<ModelSettings> points = ExpandGrid(options.Design);
  const auto pointCount = static_cast<std::int64_t>(points.size());
  if (options.Sweep && !options.Yes &&
      (options.Runs > MaxSweepRuns || pointCount > MaxSweepRuns / options.Runs)) {
    throw UsageError("the sweep has " + Plural(pointCount, "point") + " x " +
                     Plural(options.Runs, "run") + ", more than " + std::to_string(MaxSweepRuns) +
                     " runs in all: add --yes to run it anyway, or vary fewer values");
  }
  const std::uint64_t seed =
      options.Seed ? *options.Seed
                   : FirstSeedThatFits(static_cast<int>(options.Runs), SeedFromSystem);
  const auto lastOffset = static_cast<std::uint64_t>(options.Runs - 1);
  if (seed > std::numeric_limits<std::uint64_t>::max() - lastOffset) {
    throw UsageError("--seed " + std::to_string(seed) + " with --runs " +
                     std::to_string(options.Runs) + " goes past the largest seed " +
                     std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                     ": give a smaller --seed or fewer --runs");
  }
  if (!options.OutputPath.empty() && !options.TrajectoriesPath.empty() &&
      SameFile(ResolveOutput(options.OutputPath), ResolveOutput(options.TrajectoriesPath))) {
    throw UsageError("--output \"" + options.OutputPath + "\" and --trajectories \"" +
                     options.TrajectoriesPath + "\" name the same file: give each its own");
  }
  RowFile rows(options.OutputPath);
  RowFile trajectories(options.TrajectoriesPath);

  // The seed goes out first, so that a study cut short can be repeated or continued.
  std::cerr << "seed: " << seed << '\n' << "version: zantrel-cli " ZANTREL_VERSION "\n";
  if (options.Sweep) {
    std::cerr << "sweep: " << Plural(pointCount, "point") << " x " << Plural(options.Runs, "run")
              << " (seeds " << seed << ".." << seed + lastOffset
              << " at every point), jobs: " << options.Jobs << '\n';
  } else {
    std::cerr << "study: " << StudyDescription(points.front()) << ", runs: " << options.Runs
              << " (seeds " << seed << ".." << seed + lastOffset << "), jobs: " << options.Jobs
              << '\n';
  }
  std::cerr << std::flush;

  const StudyColumns columns = ColumnsFor(points, options.Sweep, VariedNames(options.Design));
  rows.Write(columns.Header() + '\n');
  trajectories.Write(TrajectoryHeader(options.Sweep) + '\n');

  std::vector<PointSummary> summaries(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    summaries[k].Point = static_cast<std::int64_t>(k);
    summaries[k].Settings = points[k];
  }
  const StudyPlan plan{points, seed, options.Runs, !options.TrajectoriesPath.empty()};
  Progress progress(static_cast<std::uint64_t>(plan.JobCount()), stderr, isatty(STDERR_FILENO) == 1,
                    Progress::Clock::now(), options.Sweep ? "sweep" : "batch");
  std::uint64_t delivered = 0;
  StudyCallbacks callbacks;
  callbacks.Deliver = [&](std::int64_t job, const RunOutcome& outcome) {
    const std::int64_t point = plan.PointOf(job);
    const std::int64_t run = plan.RunOf(job);
    rows.Write(columns.Row(point, points[static_cast<std::size_t>(point)], run, outcome));
    if (plan.Trajectories) trajectories.Write(TrajectoryRows(options.Sweep, point, run, outcome));
    summaries[static_cast<std::size_t>(point)].Statistics.Add(outcome);
    ++delivered;
  };
  callbacks.Tick = [&](std::int64_t finished) {
    progress.Update(static_cast<std::uint64_t>(finished), Progress::Clock::now());
  };
  RunStudy(plan, {0, 1, plan.JobCount()}, options.Jobs, callbacks);
  progress.Finish(delivered, Progress::Clock::now());
  rows.Close();
  trajectories.Close();

  if (options.Sweep) {
    std::cout << SweepTable(summaries);
  } else {
    std::cout << "study: " << StudyDescription(points.front()) << '\n'
              << SummaryTable(summaries.front().Statistics);
  }
  std::cout << std::flush;
  if (!std::cout) throw std::runtime_error("writing to stdout failed");
  return 0;
}

}  // namespace zantrel::cli
