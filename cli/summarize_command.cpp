#include "summarize_command.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>

#include "arguments.hpp"
#include "outcome_reader.hpp"
#include "study_coverage.hpp"
#include "study_statistics.hpp"
#include "summary_table.hpp"

namespace zantrel::cli {

namespace {

// The runs read so far, kept apart by the study that their rows name.
class Studies {
 public:
  void Add(const std::string& file, const StudyRow& row) {
    kind_.Check(file, row, "summarize");
    auto [entry, added] = byKey_.try_emplace(row.Study->Key, studies_.size());
    if (added) {
      studies_.push_back({row.Point, row.Study->Settings, {}});
      named_.push_back(row.Study->Named);
    }
    studies_[entry->second].Statistics.Add(row.Outcome);
  }

  std::string Table() const {
    if (studies_.empty()) {
      throw UsageError("no runs to summarize: the CSVs hold only their header");
    }
    if (kind_.Sweep()) {
      std::vector<PointSummary> points = studies_;
      std::stable_sort(
          points.begin(), points.end(),
          [](const PointSummary& a, const PointSummary& b) { return a.Point < b.Point; });
      return SweepTable(points);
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
      table += SummaryTable(studies_[k].Statistics);
    }
    return table;
  }

 private:
  StudyKind kind_;
  std::map<std::string, std::size_t> byKey_;
  std::vector<PointSummary> studies_;  // in the order first seen
  std::vector<bool> named_;
};

}  // namespace

int SummarizeCommand(const std::vector<std::string>& paths) {
  Studies studies;
  StudyCoverage coverage;
  for (const std::string& path : paths) {
    const auto take = [&](const StudyRow& row) {
      studies.Add(path, row);
      coverage.Add(path, row);
    };
    if (path == "-") {
      ReadStudyRows(std::cin, "stdin", take);
      continue;
    }
    // A folder opens like a file and reads as empty; name it for what it is.
    if (std::filesystem::is_directory(path)) {
      throw UsageError("cannot read the study CSV \"" + path + "\": it is a folder");
    }
    std::ifstream file(path);
    if (!file) {
      throw UsageError("cannot read the study CSV \"" + path + "\": " + std::strerror(errno));
    }
    ReadStudyRows(file, path, take);
  }
  std::cout << studies.Table() << std::flush;
  if (!std::cout) throw std::runtime_error("writing to stdout failed");
  // After the table, where it is seen last: parts of a study missing or given twice.
  for (const std::string& problem : coverage.Problems()) {
    std::cerr << "zantrel-cli: warning: " << problem << '\n';
  }
  return 0;
}

}  // namespace zantrel::cli
