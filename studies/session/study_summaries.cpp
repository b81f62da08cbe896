/*
 * Gathers rows from several CSVs and prints one table for a sweep, or one per study for batches.
 * Add feeds each row to the kind check, the coverage and the rows kept by point; the reading
 * methods then go through the points with rows_.Visit. Each of them makes its own pass and changes
 * no member, so tables and warnings can be asked for in either order after the rows are added.
 */
#include "study_summaries.hpp"

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>

#include "invasion_design.hpp"
#include "invasion_table.hpp"
#include "sampled_invasion.hpp"
#include "study_error.hpp"
#include "sweep_table_spool.hpp"
#include "table_text.hpp"

namespace zantrel::studies {

StudySummaries::StudySummaries(ScratchStreams scratch, std::size_t memory)
    : scratch_(scratch), coverage_(scratch, memory), rows_(scratch, memory) {}

void StudySummaries::Add(const std::string& file, const StudyRow& row) {
  // The check comes first because it throws: a refused row then reaches neither the coverage nor
  // the kept rows.
  kind_.Check(file, row, "summarize");
  coverage_.Add(file, row);
  sampled_ = sampled_ || row.Outcome.Sampled.has_value();
  rows_.Add(row);
}

std::vector<PointSummary> StudySummaries::SortedPoints() const {
  std::vector<PointSummary> points;
  rows_.Visit([&](const PointSummary& point, bool, std::uint64_t) { points.push_back(point); });
  return points;
}

std::vector<std::string> StudySummaries::Warnings() const {
  std::vector<std::string> warnings = coverage_.Problems();
  // Sampled rounds end no run undecided; their one warning is counted over the points.
  if (sampled_) {
    std::uint64_t single = 0, mixes = 0;
    rows_.Visit([&](const PointSummary& point, bool, std::uint64_t) {
      // The comparison adds 1 for a point with exactly one sampled round: points with 1, 5 and 1
      // rounds give single = 2 and mixes = 3.
      single += point.Statistics.Samples().size() == 1;
      ++mixes;
    });
    const auto more = SingleRoundWarnings(single, mixes);
    warnings.insert(warnings.end(), more.begin(), more.end());
  } else if (kind_.Sweep()) {
    std::vector<PointSummary> points;
    bool many = false;
    rows_.Visit([&](const PointSummary& point, bool, std::uint64_t) {
      if (points.size() > MostInvasionPoints) {
        // Past the limit the remaining points are only passed over. The list is then incomplete,
        // so no invasion table is tried from it.
        many = true;
      } else {
        points.push_back(point);
      }
    });
    if (const auto invasion = many ? std::nullopt : InvasionTableIfAny(points)) {
      warnings.insert(warnings.end(), invasion->Warnings.begin(), invasion->Warnings.end());
    }
  }
  return warnings;
}

void StudySummaries::WriteTable(std::ostream& out) const {
  if (rows_.Rows() == 0) {
    throw StudyError("no runs to summarize: the CSVs hold only their header");
  }
  if (kind_.Sweep()) {
    // A table of many points goes to scratch as it is made, rather than held whole.
    std::vector<PointSummary> held;
    // Declared before the spool that writes to it, so that it is destroyed after it.
    std::unique_ptr<std::iostream> scratch;
    std::unique_ptr<SweepTableSpool> spool;
    rows_.Visit([&](const PointSummary& point, bool, std::uint64_t) {
      if (spool) {
        spool->Add(point);
        return;
      }
      held.push_back(point);
      // An invasion study's table needs all its points, and the table of sampled rounds, which
      // resamples every point's rounds, holds them too; a sweep's of more is kept in scratch.
      if (held.size() <= MostInvasionPoints || !scratch_ || sampled_) return;
      scratch = scratch_();
      spool = std::make_unique<SweepTableSpool>(*scratch);
      // The point that crossed the limit is already in `held`, so this replays every point so far
      // in order. With a limit of 3, the fourth point moves all four to the spool and the fifth
      // goes there directly.
      for (const PointSummary& earlier : held) spool->Add(earlier);
      // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
      std::vector<PointSummary>().swap(held);
    });
    if (spool) {
      spool->Write(out);
    } else if (const auto invasion = InvasionTableIfAny(held)) {
      out << InvasionTableText(*invasion);
    } else {
      out << SweepTableText(SweepTableOf(held));
    }
    return;
  }
  // Batches: each study in the order first read.
  struct Batch {
    PointSummary Summary;
    bool Named;
    std::uint64_t FirstRead;
  };
  std::vector<Batch> studies;
  rows_.Visit([&](const PointSummary& point, bool named, std::uint64_t firstRead) {
    studies.push_back({point, named, firstRead});
  });
  // The visit comes in the order of the points, so FirstRead is what restores the reading order;
  // equal values stay as visited.
  std::stable_sort(studies.begin(), studies.end(),
                   [](const Batch& a, const Batch& b) { return a.FirstRead < b.FirstRead; });
  if (studies.size() > 1) {
    out << "The rows belong to " << studies.size()
        << " studies with different settings; each is summarized on its own.\n\n";
  }
  for (std::size_t k = 0; k < studies.size(); ++k) {
    if (k > 0) out << "\n";
    out << (studies[k].Named ? "study: " + StudyDescription(studies[k].Summary.Settings) + "\n"
                             : std::string("study: not named by its rows (an older CSV)\n"));
    out << SummaryTableText(SummaryTableOf(studies[k].Summary.Statistics));
  }
}

std::string StudySummaries::Table() const {
  std::ostringstream out;
  WriteTable(out);
  return out.str();
}

}  // namespace zantrel::studies
