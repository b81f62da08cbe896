#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "outcome_reader.hpp"
#include "record_sorter.hpp"
#include "study_coverage.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

// The runs of the study CSVs that a summary reads, kept apart by the study that their rows name:
// the summary table of each batch, or the table of a sweep, and the parts of a study that are
// missing or given twice. The rows may come in any order; each is kept as its outcome (about 300
// bytes), in memory up to `memory` bytes and beyond that in `scratch` (see RecordSorter), and
// the points are summarized one after another in their order, a sweep's table too kept in
// scratch (see SweepTableSpool) once it has many points. So memory stays the same whatever the
// number of rows or points.
class StudySummaries {
 public:
  explicit StudySummaries(ScratchStreams scratch = {}, std::size_t memory = DefaultSorterMemory);
  // A row read from `file`. Throws StudyError for a row of a batch among sweeps or of a sweep
  // among batches.
  void Add(const std::string& file, const StudyRow& row);
  // The text that `summarize` prints, into `out`. Throws StudyError when no row was added.
  void WriteTable(std::ostream& out) const;
  std::string Table() const;
  // One line per study with runs missing or doubled; none when every study is whole.
  std::vector<std::string> CoverageProblems() const { return coverage_.Problems(); }
  // Those, and then what else the reader of the table should be warned of: an invasion study's
  // pairs with many undecided runs.
  std::vector<std::string> Warnings() const;
  // The points of a sweep, in their order, all held.
  std::vector<PointSummary> SortedPoints() const;

 private:
  // Hands over the points in their order (points of one index in the order first read), each
  // with the statistics of its runs, whether its rows named their study and when its first row
  // was read.
  void VisitPoints(const std::function<void(const PointSummary&, bool named,
                                            std::uint64_t firstRead)>& visit) const;

  ScratchStreams scratch_;
  StudyKind kind_;
  StudyCoverage coverage_;
  mutable RecordSorter rows_;
  std::uint64_t read_ = 0;
};

}  // namespace zantrel::studies
