#include "study_summaries.hpp"

#include <algorithm>

#include "invasion_table.hpp"
#include "study_error.hpp"
#include "table_text.hpp"

namespace zantrel::studies {

void StudySummaries::Add(const std::string& file, const StudyRow& row) {
  kind_.Check(file, row, "summarize");
  coverage_.Add(file, row);
  auto [entry, added] = byKey_.try_emplace(PointKey(row), studies_.size());
  if (added) {
    studies_.push_back({row.Point, row.Study->Settings, {}, row.IndependentFrom});
    named_.push_back(row.Study->Named);
  }
  studies_[entry->second].Statistics.Add(row.Outcome);
}

std::vector<PointSummary> StudySummaries::SortedPoints() const {
  std::vector<PointSummary> points = studies_;
  std::stable_sort(points.begin(), points.end(),
                   [](const PointSummary& a, const PointSummary& b) { return a.Point < b.Point; });
  return points;
}

std::vector<std::string> StudySummaries::Warnings() const {
  std::vector<std::string> warnings = coverage_.Problems();
  if (kind_.Sweep()) {
    if (const auto invasion = InvasionTableIfAny(SortedPoints())) {
      warnings.insert(warnings.end(), invasion->Warnings.begin(), invasion->Warnings.end());
    }
  }
  return warnings;
}

std::string StudySummaries::Table() const {
  if (studies_.empty()) {
    throw StudyError("no runs to summarize: the CSVs hold only their header");
  }
  if (kind_.Sweep()) {
    const std::vector<PointSummary> points = SortedPoints();
    if (const auto invasion = InvasionTableIfAny(points)) return InvasionTableText(*invasion);
    return SweepTableText(SweepTableOf(points));
  }
  std::string table;
  if (studies_.size() > 1) {
    table = "The rows belong to " + std::to_string(studies_.size()) +
            " studies with different settings; each is summarized on its own.\n\n";
  }
  for (std::size_t k = 0; k < studies_.size(); ++k) {
    if (k > 0) table += "\n";
    table += named_[k] ? "study: " + StudyDescription(studies_[k].Settings) + "\n"
                       : std::string("study: not named by its rows (an older CSV)\n");
    table += SummaryTableText(SummaryTableOf(studies_[k].Statistics));
  }
  return table;
}

}  // namespace zantrel::studies
