#pragma once

#include <string>
#include <vector>

namespace zantrel::cli {

// `zantrel-cli summarize FILE...`: reads study CSVs, from one machine or many, and prints the
// summary table that `batch` prints for the same runs. "-" reads stdin. Returns the exit code.
int SummarizeCommand(const std::vector<std::string>& paths);

}  // namespace zantrel::cli
