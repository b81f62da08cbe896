#include "study_coverage.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

#include "summary_table.hpp"

namespace zantrel::studies {

namespace {

// Runs identified by their place in the study's order, point by point: j = point * runs + run.
// Tells whether a set of them is exactly every d-th from the first, as one part of --shard K/d
// is, and describes the set.
class RunSet {
 public:
  // Jobs from..to-1, each after the one before: the first few one by one, so that the examples
  // and the stride are those of adding every job, the rest of a longer range counted at once (a
  // single job is added as itself, so that every N-th job keeps its stride).
  void AddRange(std::int64_t from, std::int64_t to) {
    for (; from < to && (count_ < 2 || examples_.size() < 5 || to - from == 1); ++from) Add(from);
    if (from == to) return;
    if (stride_ != 1) stride_ = 0;
    count_ += to - from;
    last_ = to - 1;
  }
  void Add(std::int64_t job) {
    if (count_ == 1) stride_ = job - first_;
    if (count_ >= 2 && job - last_ != stride_) stride_ = 0;
    if (count_ == 0) first_ = job;
    if (examples_.size() < 5) examples_.push_back(job);
    last_ = job;
    ++count_;
  }
  std::int64_t Count() const { return count_; }
  // The part K/N of the study that these runs are all of, if they are.
  std::optional<std::pair<std::int64_t, std::int64_t>> Shard(std::int64_t jobs) const {
    if (count_ < 2 || stride_ < 2 || first_ >= stride_) return std::nullopt;
    if ((jobs - first_ + stride_ - 1) / stride_ != count_) return std::nullopt;
    return std::make_pair(first_ + 1, stride_);
  }
  const std::vector<std::int64_t>& Examples() const { return examples_; }

 private:
  std::int64_t first_ = 0, last_ = 0, stride_ = 0, count_ = 0;
  std::vector<std::int64_t> examples_;
};

// Jobs given as series start, start + step, ...: whether they are every N-th job of a study
// from the first, as one part of --shard K/N is, in bounded memory whatever their number or
// order. They are when their differences share a divisor N >= 2 and they fill the progression.
class JobProgression {
 public:
  void AddSeries(std::int64_t start, std::int64_t step, std::int64_t count) {
    if (count < 1) return;
    if (count_ == 0) {
      reference_ = low_ = high_ = start;
    }
    divisor_ = std::gcd(divisor_, start > reference_ ? start - reference_ : reference_ - start);
    if (count > 1) divisor_ = std::gcd(divisor_, step);
    low_ = std::min(low_, start);
    high_ = std::max(high_, start + (count - 1) * step);
    count_ += count;
  }
  std::optional<std::pair<std::int64_t, std::int64_t>> Shard(std::int64_t jobs) const {
    if (count_ < 2 || divisor_ < 2 || low_ >= divisor_) return std::nullopt;
    if ((high_ - low_) / divisor_ + 1 != count_) return std::nullopt;
    if ((jobs - low_ + divisor_ - 1) / divisor_ != count_) return std::nullopt;
    return std::make_pair(low_ + 1, divisor_);
  }

 private:
  std::int64_t reference_ = 0, low_ = 0, high_ = 0, divisor_ = 0, count_ = 0;
};

std::string RunName(std::int64_t job, std::int64_t runs, bool sweep, bool sampled) {
  const std::string run = sampled ? "sample " : "run ";
  return sweep ? run + std::to_string(job % runs) + " of point " + std::to_string(job / runs)
               : run + std::to_string(job);
}

}  // namespace

// Where each study stands as its rows go by in its order, point by point.
struct StudyCoverage::Walk {
  RunSet Missing, Doubled;
  // The runs missing, numbered run by run, as a study of interleaved order (a design's) numbers
  // its jobs: the missing runs of one of its shards are every N-th job in that numbering.
  JobProgression MissingInterleaved;
  std::string DoubledWhere;
  std::int64_t Next = 0;  // the first job not yet accounted for
  std::int64_t LastDoubled = -1;
  // The settings seen at the job at hand, each with the file it was first seen in.
  std::int64_t Job = -1;
  std::vector<std::pair<std::string, std::uint16_t>> Here;
  // The runs of batches' rows by their settings: the ranges from..to-1 with their file.
  std::map<std::string, std::map<std::int64_t, std::pair<std::int64_t, std::uint16_t>>, std::less<>>
      BatchRuns;

  void Miss(std::int64_t from, std::int64_t to, std::int64_t runs, std::int64_t points) {
    if (from >= to) return;
    Missing.AddRange(from, to);
    for (std::int64_t point = from / runs; point <= (to - 1) / runs; ++point) {
      const std::int64_t first = point == from / runs ? from % runs : 0;
      const std::int64_t last = point == (to - 1) / runs ? (to - 1) % runs : runs - 1;
      MissingInterleaved.AddSeries(first * points + point, points, last - first + 1);
    }
  }
  void Double(std::int64_t job, const std::string& file) {
    if (job == LastDoubled) return;
    if (Doubled.Count() == 0) DoubledWhere = file;
    Doubled.Add(job);
    LastDoubled = job;
  }
  // The file of a batch's row of run `run` of these settings, if one was seen.
  std::optional<std::uint16_t> BatchFile(std::string_view settings, std::int64_t run) const {
    const auto found = BatchRuns.find(settings);
    if (found == BatchRuns.end()) return std::nullopt;
    auto range = found->second.upper_bound(run);
    if (range == found->second.begin()) return std::nullopt;
    --range;
    if (run >= range->second.first) return std::nullopt;
    return range->second.second;
  }
  void AddBatchRun(std::string_view settings, std::int64_t run, std::uint16_t file) {
    if (BatchFile(settings, run)) return;
    auto& ranges = BatchRuns.try_emplace(std::string(settings)).first->second;
    auto before = ranges.upper_bound(run);
    if (before != ranges.begin()) {
      --before;
      if (before->second.first == run && before->second.second == file) {
        ++before->second.first;
        return;
      }
    }
    ranges.emplace(run, std::make_pair(run + 1, file));
  }
};

namespace {

std::uint64_t JobKey(std::int64_t point, std::int64_t run) {
  return (static_cast<std::uint64_t>(point) << 31) | static_cast<std::uint64_t>(run);
}

}  // namespace

StudyCoverage::StudyCoverage(ScratchStreams scratch, std::size_t memory)
    : seen_(std::move(scratch), memory) {}

void StudyCoverage::Add(const std::string& file, const StudyRow& row) {
  if (files_.empty() || files_.back() != file) {
    const auto known = std::find(files_.begin(), files_.end(), file);
    if (known == files_.end()) files_.push_back(file);
  }
  const auto fileIndex = static_cast<std::uint16_t>(std::min<std::size_t>(
      std::find(files_.begin(), files_.end(), file) - files_.begin(), UINT16_MAX));
  const std::uint64_t firstSeed = row.FirstSeed();
  // The points of a sweep differ in their settings but are one study, with one first seed.
  // Rows of the common layout do not say whether they are a batch or a sweep: they are taken
  // together, a sweep once they hold several points; those of independent seeds apart.
  // Sampled rounds number themselves through the whole study, point after point, as its jobs.
  const bool sampled = row.Outcome.Sampled.has_value();
  const std::string key = sampled               ? std::string("sampled rounds")
                          : row.IndependentFrom ? std::string("independent seeds")
                          : row.CommonLayout    ? std::string("common layout")
                          : row.Sweep           ? std::string()
                                                : row.Study->Key;
  const auto [entry, added] =
      studyIndex_.try_emplace({key, firstSeed}, static_cast<std::uint32_t>(studies_.size()));
  if (added) {
    Study study;
    study.Sampled = sampled;
    study.Sweep = row.Sweep;
    study.FirstSeed = firstSeed;
    study.Description = sampled            ? std::string("the study of sampled rounds")
                        : row.Sweep        ? std::string("the sweep")
                        : row.Study->Named ? "the study " + StudyDescription(row.Study->Settings)
                                           : std::string("the study of an older CSV");
    studies_.push_back(std::move(study));
  }
  Study& study = studies_[entry->second];
  const std::int64_t point = sampled ? 0 : std::max<std::int64_t>(row.Point, 0);
  if (filePoints_.size() < files_.size()) filePoints_.resize(files_.size(), 0);
  // 1: only point 0 seen in the file; 2: some other point too.
  filePoints_[fileIndex] = std::max<std::uint8_t>(filePoints_[fileIndex], point == 0 ? 1 : 2);
  study.Points = std::max<std::int64_t>(study.Points, point + 1);
  study.Runs = std::max<std::int64_t>(study.Runs, row.Run + 1);
  // The settings by their place in the table of keys, once they have one; their text beyond the
  // table's size. A key keeps the form it first got, so that equal settings compare equal.
  const std::string& settingsKey = row.Study->Key;
  auto listed = keys_.find(settingsKey);
  if (listed == keys_.end() && keys_.size() < ListedKeys) {
    listed = keys_.emplace(settingsKey, static_cast<std::uint32_t>(keyTexts_.size())).first;
    keyTexts_.push_back(settingsKey);
  }
  std::string record(sizeof(std::uint32_t) + sizeof(std::uint16_t) + 1, '\0');
  std::memcpy(record.data(), &entry->second, sizeof(std::uint32_t));
  std::memcpy(record.data() + sizeof(std::uint32_t), &fileIndex, sizeof(std::uint16_t));
  if (listed != keys_.end()) {
    record.back() = 1;
    record.append(reinterpret_cast<const char*>(&listed->second), sizeof(std::uint32_t));
  } else {
    record += settingsKey;
  }
  seen_.Add(JobKey(point, row.Run), record);
}

std::string StudyCoverage::Report(const Study& original, const Walk& walk) const {
  Study study = original;
  if (study.Points > 1) {
    study.Sweep = true;
    study.Description = "the sweep";
  }
  const std::int64_t runs = study.Runs;
  const std::int64_t points = study.Points;
  const std::int64_t jobs = points * runs;
  const RunSet& missing = walk.Missing;
  const RunSet& doubled = walk.Doubled;
  if (missing.Count() == 0 && doubled.Count() == 0) return {};

  const std::string unit = study.Sampled ? " rounds" : " runs";
  const std::string extent =
      study.Sweep ? std::to_string(points) + " points x " + std::to_string(runs) + unit
                  : std::to_string(runs) + unit;
  std::string text = study.Description + " from seed " + std::to_string(study.FirstSeed) + " (" +
                     extent + " as far as its rows go)";
  const auto list = [&](const RunSet& set) {
    std::string names;
    for (const std::int64_t job : set.Examples()) {
      names += (names.empty() ? "" : ", ") + RunName(job, runs, study.Sweep, study.Sampled);
    }
    return names + (set.Count() > static_cast<std::int64_t>(set.Examples().size()) ? ", ..." : "");
  };
  if (missing.Count() > 0) {
    text += " misses " + std::to_string(missing.Count()) + " of its " + std::to_string(jobs) +
            unit + ": " + list(missing);
    if (const auto shard = missing.Shard(jobs)) {
      text += " (these are the runs of --shard " + std::to_string(shard->first) + "/" +
              std::to_string(shard->second) + ")";
    } else if (const auto interleaved = walk.MissingInterleaved.Shard(jobs)) {
      text += " (these are the runs of --shard " + std::to_string(interleaved->first) + "/" +
              std::to_string(interleaved->second) + " of a study in interleaved order)";
    }
  }
  if (doubled.Count() > 0) {
    text += std::string(missing.Count() > 0 ? ", and" : "") + " has " +
            std::to_string(doubled.Count()) +
            (doubled.Count() == 1 ? unit.substr(0, unit.size() - 1) : unit) +
            " more than once: " + list(doubled) + ", first in \"" + walk.DoubledWhere + "\"";
    if (const auto shard = doubled.Shard(jobs)) {
      text += " (these are the runs of --shard " + std::to_string(shard->first) + "/" +
              std::to_string(shard->second) + ")";
    }
  }
  return text;
}

std::vector<std::string> StudyCoverage::Problems() const {
  std::vector<Walk> walks(studies_.size());
  // A batch's row: of point 0, from a file of point 0 alone.
  const auto batchRow = [&](std::int64_t point, std::uint16_t file) {
    return point == 0 && filePoints_[file] == 1;
  };
  seen_.Visit([&](std::uint64_t key, std::string_view record) {
    std::uint32_t index = 0;
    std::uint16_t file = 0;
    std::memcpy(&index, record.data(), sizeof index);
    std::memcpy(&file, record.data() + sizeof index, sizeof file);
    const std::string_view rest = record.substr(sizeof index + sizeof file + 1);
    std::uint32_t place = 0;
    if (record[sizeof index + sizeof file] == 1) std::memcpy(&place, rest.data(), sizeof place);
    const std::string_view settings =
        record[sizeof index + sizeof file] == 1 ? std::string_view(keyTexts_[place]) : rest;
    const Study& study = studies_[index];
    Walk& walk = walks[index];
    const auto point = static_cast<std::int64_t>(key >> 31);
    const auto run = static_cast<std::int64_t>(key & 0x7FFFFFFF);
    const std::int64_t job = point * study.Runs + run;
    if (job != walk.Job) {
      walk.Miss(walk.Next, job, study.Runs, study.Points);
      walk.Next = job + 1;
      walk.Job = job;
      walk.Here.clear();
    }
    // A run given twice is one of the same settings and run: at the same point, or at another
    // point beside a batch's row of them (a batch stacked on a sweep that has a point of its
    // settings repeats that point's runs). Two points of a sampling design may share their
    // settings (a whole-number setting drawn alike), which is no run given twice.
    const auto here = std::find_if(walk.Here.begin(), walk.Here.end(),
                                   [&](const auto& seen) { return seen.first == settings; });
    if (here != walk.Here.end()) {
      walk.Double(job, files_[here->second]);
    } else {
      walk.Here.emplace_back(std::string(settings), file);
      if (!batchRow(point, file)) {
        if (const auto batch = walk.BatchFile(settings, run)) {
          walk.Double(job, files_[std::min(*batch, file)]);
        }
      }
    }
    if (batchRow(point, file)) walk.AddBatchRun(settings, run, file);
  });
  std::vector<std::string> problems;
  for (const auto& [key, index] : studyIndex_) {
    const Study& study = studies_[index];
    Walk& walk = walks[index];
    walk.Miss(walk.Next, study.Points * study.Runs, study.Runs, study.Points);
    if (std::string problem = Report(study, walk); !problem.empty()) {
      problems.push_back(std::move(problem));
    }
  }
  return problems;
}

}  // namespace zantrel::studies
