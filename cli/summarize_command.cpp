#include "summarize_command.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "outcome_reader.hpp"
#include "study_statistics.hpp"
#include "summary_table.hpp"

namespace zantrel::cli {

int SummarizeCommand(const std::vector<std::string>& paths) {
  StudyStatistics statistics;
  const auto take = [&](const RunOutcome& outcome) { statistics.Add(outcome); };
  for (const std::string& path : paths) {
    if (path == "-") {
      ReadOutcomes(std::cin, "stdin", take);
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
    ReadOutcomes(file, path, take);
  }
  if (statistics.Runs() == 0) {
    throw UsageError("no runs to summarize: the CSVs hold only their header");
  }
  std::cout << SummaryTable(statistics) << std::flush;
  if (!std::cout) throw std::runtime_error("writing to stdout failed");
  return 0;
}

}  // namespace zantrel::cli
