#pragma once

#include <string>

#include "sensitivity_study.hpp"

namespace zantrel::cli {

// What `sensitivity` reads and writes.
struct SensitivityOptions {
  studies::SensitivityRequest Request;
  std::string OutputPath;  // the indices as CSV; none when empty
  std::string PlotPath;    // the figure, .svg or .png; none when empty
};

// `zantrel-cli sensitivity STUDY.csv...`: the Sobol indices of a Saltelli design's outcomes as a
// table on stdout, and as a CSV and a figure when asked. Returns the exit code.
int SensitivityCommand(const SensitivityOptions& options);

}  // namespace zantrel::cli
