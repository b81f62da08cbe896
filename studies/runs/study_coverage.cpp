#include "study_coverage.hpp"

#include <algorithm>
#include <optional>
#include <tuple>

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

std::string RunName(std::int64_t job, std::int64_t runs, bool sweep) {
  return sweep ? "run " + std::to_string(job % runs) + " of point " + std::to_string(job / runs)
               : "run " + std::to_string(job);
}

}  // namespace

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
  const std::string key = row.IndependentFrom ? std::string("independent seeds")
                          : row.CommonLayout  ? std::string("common layout")
                          : row.Sweep         ? std::string()
                                              : row.Study->Key;
  auto [entry, added] = studies_.try_emplace({key, firstSeed});
  Study& study = entry->second;
  if (added) {
    study.Sweep = row.Sweep;
    study.FirstSeed = firstSeed;
    study.Description = row.Sweep          ? std::string("the sweep")
                        : row.Study->Named ? "the study " + StudyDescription(row.Study->Settings)
                                           : std::string("the study of an older CSV");
  }
  const auto settings =
      study.SettingsIndex
          .try_emplace(row.Study->Key, static_cast<std::uint32_t>(study.SettingsIndex.size()))
          .first->second;
  const std::int64_t point = std::max<std::int64_t>(row.Point, 0);
  if (filePoints_.size() < files_.size()) filePoints_.resize(files_.size(), 0);
  // 1: only point 0 seen in the file; 2: some other point too.
  filePoints_[fileIndex] = std::max<std::uint8_t>(filePoints_[fileIndex], point == 0 ? 1 : 2);
  study.Seen.push_back(
      {point, row.Run, static_cast<std::uint32_t>(study.Seen.size()), fileIndex, settings});
  study.Points = std::max<std::int64_t>(study.Points, point + 1);
  study.Runs = std::max<std::int64_t>(study.Runs, row.Run + 1);
}

std::string StudyCoverage::Report(Study study) const {
  if (study.Points > 1) {
    study.Sweep = true;
    study.Description = "the sweep";
  }
  const std::int64_t runs = study.Runs;
  const std::int64_t points = study.Points;
  const std::int64_t jobs = points * runs;
  // In the study's order, each job's sightings in the order they were read.
  std::sort(study.Seen.begin(), study.Seen.end(), [](const Sighting& a, const Sighting& b) {
    return std::tie(a.Point, a.Run, a.Order) < std::tie(b.Point, b.Run, b.Order);
  });
  RunSet missing, doubled;
  std::string doubledWhere;
  std::int64_t next = 0;  // the first job not yet accounted for
  for (std::size_t k = 0; k < study.Seen.size();) {
    const Sighting& first = study.Seen[k];
    const std::int64_t job = first.Point * runs + first.Run;
    std::size_t end = k + 1;
    while (end < study.Seen.size() && study.Seen[end].Point == first.Point &&
           study.Seen[end].Run == first.Run) {
      ++end;
    }
    missing.AddRange(next, job);
    next = job + 1;
    k = end;
  }
  missing.AddRange(next, jobs);
  // A study of interleaved order (a design's) numbers its jobs run by run: the missing runs of
  // one of its shards are every N-th job in that numbering.
  RunSet missingInterleaved;
  if (missing.Count() > 0 && !missing.Shard(jobs)) {
    std::sort(study.Seen.begin(), study.Seen.end(), [](const Sighting& a, const Sighting& b) {
      return std::tie(a.Run, a.Point, a.Order) < std::tie(b.Run, b.Point, b.Order);
    });
    std::int64_t following = 0;
    for (const Sighting& sighting : study.Seen) {
      const std::int64_t job = sighting.Run * points + sighting.Point;
      if (job < following) continue;
      missingInterleaved.AddRange(following, job);
      following = job + 1;
    }
    missingInterleaved.AddRange(following, jobs);
  }
  // A run given twice is one of the same settings and run, at whichever point it was given: a
  // batch's rows stacked on a sweep's point of its settings are that point's runs again.
  std::sort(study.Seen.begin(), study.Seen.end(), [](const Sighting& a, const Sighting& b) {
    return std::tie(a.Settings, a.Run, a.Order) < std::tie(b.Settings, b.Run, b.Order);
  });
  // Two points of a sampling design may share their settings (a whole-number setting drawn
  // alike): the same settings' run at two points of a sweep is doubled only when one of them is
  // a batch's, from a file of point 0 alone.
  const auto batchRow = [&](const Sighting& sighting) {
    return sighting.Point == 0 && filePoints_[sighting.File] == 1;
  };
  std::map<std::int64_t, std::uint16_t> doubledJobs;  // the job of its first sighting -> file
  for (std::size_t k = 0; k < study.Seen.size();) {
    std::size_t end = k + 1;
    while (end < study.Seen.size() && study.Seen[end].Settings == study.Seen[k].Settings &&
           study.Seen[end].Run == study.Seen[k].Run) {
      ++end;
    }
    // The sightings of one run of the same settings, in the order read: a point's run seen
    // again, or a sweep's run beside a batch's, is doubled.
    std::map<std::int64_t, std::uint16_t> points;  // point -> the file it was first seen in
    std::optional<std::uint16_t> batch;            // the file of the batch's row
    for (std::size_t j = k; j < end; ++j) {
      const Sighting& sighting = study.Seen[j];
      const std::int64_t job = sighting.Point * runs + sighting.Run;
      const auto [seen, added] = points.try_emplace(sighting.Point, sighting.File);
      if (!added) {
        doubledJobs.try_emplace(job, seen->second);
      } else if (batchRow(sighting) ? points.size() > 1 : batch.has_value()) {
        const auto other = std::find_if(points.begin(), points.end(),
                                        [&](const auto& p) { return p.first != sighting.Point; });
        doubledJobs.try_emplace(batchRow(sighting) ? other->first * runs + sighting.Run : job,
                                batchRow(sighting) ? other->second : *batch);
      }
      if (batchRow(sighting) && !batch) batch = sighting.File;
    }
    k = end;
  }
  for (const auto& [job, file] : doubledJobs) {
    if (doubled.Count() == 0) doubledWhere = files_[file];
    doubled.Add(job);
  }
  if (missing.Count() == 0 && doubled.Count() == 0) return {};

  const std::string extent =
      study.Sweep ? std::to_string(points) + " points x " + std::to_string(runs) + " runs"
                  : std::to_string(runs) + " runs";
  std::string text = study.Description + " from seed " + std::to_string(study.FirstSeed) + " (" +
                     extent + " as far as its rows go)";
  const auto list = [&](const RunSet& set) {
    std::string names;
    for (const std::int64_t job : set.Examples()) {
      names += (names.empty() ? "" : ", ") + RunName(job, runs, study.Sweep);
    }
    return names + (set.Count() > static_cast<std::int64_t>(set.Examples().size()) ? ", ..." : "");
  };
  if (missing.Count() > 0) {
    text += " misses " + std::to_string(missing.Count()) + " of its " + std::to_string(jobs) +
            " runs: " + list(missing);
    if (const auto shard = missing.Shard(jobs)) {
      text += " (these are the runs of --shard " + std::to_string(shard->first) + "/" +
              std::to_string(shard->second) + ")";
    } else if (const auto interleaved = missingInterleaved.Shard(jobs)) {
      text += " (these are the runs of --shard " + std::to_string(interleaved->first) + "/" +
              std::to_string(interleaved->second) + " of a study in interleaved order)";
    }
  }
  if (doubled.Count() > 0) {
    text += std::string(missing.Count() > 0 ? ", and" : "") + " has " +
            std::to_string(doubled.Count()) + (doubled.Count() == 1 ? " run" : " runs") +
            " more than once: " + list(doubled) + ", first in \"" + doubledWhere + "\"";
    if (const auto shard = doubled.Shard(jobs)) {
      text += " (these are the runs of --shard " + std::to_string(shard->first) + "/" +
              std::to_string(shard->second) + ")";
    }
  }
  return text;
}

std::vector<std::string> StudyCoverage::Problems() const {
  std::vector<std::string> problems;
  for (const auto& [key, study] : studies_) {
    if (std::string problem = Report(study); !problem.empty()) problems.push_back(problem);
  }
  return problems;
}

}  // namespace zantrel::studies
