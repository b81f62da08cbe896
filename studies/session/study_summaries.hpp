#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "outcome_reader.hpp"
#include "study_coverage.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

// The runs of the study CSVs that a summary reads, kept apart by the study that their rows name:
// the summary table of each batch, or the table of a sweep, and the parts of a study that are
// missing or given twice.
class StudySummaries {
 public:
  // A row read from `file`. Throws StudyError for a row of a batch among sweeps or of a sweep
  // among batches.
  void Add(const std::string& file, const StudyRow& row);
  // The text that `summarize` prints. Throws StudyError when no row was added.
  std::string Table() const;
  // One line per study with runs missing or doubled; none when every study is whole.
  std::vector<std::string> CoverageProblems() const { return coverage_.Problems(); }
  // Those, and then what else the reader of the table should be warned of: an invasion study's
  // pairs with many undecided runs.
  std::vector<std::string> Warnings() const;
  // The points of a sweep, in their order.
  std::vector<PointSummary> SortedPoints() const;

 private:
  StudyKind kind_;
  StudyCoverage coverage_;
  std::map<std::string, std::size_t> byKey_;
  std::vector<PointSummary> studies_;  // in the order first seen
  std::vector<bool> named_;
};

}  // namespace zantrel::studies
