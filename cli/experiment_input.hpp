#pragma once

#include <string>

#include "experiment_file.hpp"

namespace zantrel::cli {

// Reads the experiment file at `path`: a regular file of at most 1 MiB, parsed by the studies
// library. Throws UsageError for a file that cannot be read, and the library's StudyError, with
// file and line, for what it holds.
studies::Experiment ReadExperiment(const std::string& path);

}  // namespace zantrel::cli
