#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "outcome_reader.hpp"
#include "point_rows.hpp"
#include "record_sorter.hpp"
#include "study_coverage.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

// The runs of the study CSVs that a summary reads, kept apart by the study that their rows name:
// the summary table of each batch, or the table of a sweep, and the parts of a study that are
// missing or given twice. The rows may come in any order; they are kept by point (PointRows) in
// memory up to `memory` bytes and beyond that in `scratch`, and the points are summarized one
// after another in their order, a sweep's table too kept in scratch (see SweepTableSpool) once it
// has many points. So memory stays the same whatever the number of rows or points.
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
  ScratchStreams scratch_;
  StudyKind kind_;
  StudyCoverage coverage_;
  PointRows rows_;
  bool sampled_ = false;  // rows of sampled rounds among them
};

}  // namespace zantrel::studies
