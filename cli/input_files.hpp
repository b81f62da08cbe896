#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "study_inputs.hpp"

namespace zantrel::cli {

// The CSVs that summarize and plot read: files by their names, and "-" for stdin, which can be
// read once only. Throws UsageError for a folder, a file that cannot be opened or a second "-".
class InputFiles : public studies::StudyInputs {
 public:
  Opened Open(const std::string& name, const std::string& what) override;

 private:
  std::vector<std::unique_ptr<std::ifstream>> files_;
  bool stdinRead_ = false;
};

}  // namespace zantrel::cli
