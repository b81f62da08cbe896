#include "summarize_command.hpp"

#include <iostream>
#include <stdexcept>

#include "arguments.hpp"
#include "input_files.hpp"
#include "scratch_files.hpp"
#include "study_summaries.hpp"
#include "text_fields.hpp"

namespace zantrel::cli {

int SummarizeCommand(const std::vector<std::string>& paths) {
  InputFiles inputs;
  StudySummaries summaries(ScratchFiles());
  for (const std::string& path : paths) {
    const StudyInputs::Opened input = inputs.Open(path, "study CSV");
    ReadStudyRows(input.Stream, input.Name, [&](const StudyRow& row) { summaries.Add(path, row); });
  }
  summaries.WriteTable(std::cout);
  std::cout << std::flush;
  if (!std::cout) throw std::runtime_error("writing to stdout failed");
  // After the table, where it is seen last: parts of a study missing or given twice.
  for (const std::string& problem : summaries.Warnings()) {
    std::cerr << "zantrel-cli: warning: " << studies::MessageText(problem) << '\n';
  }
  return 0;
}

}  // namespace zantrel::cli
