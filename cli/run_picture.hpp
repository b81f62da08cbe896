#pragma once

#include "run_command.hpp"

namespace zantrel::cli {

// `zantrel-cli run --png FILE` and `--plot FIGURE`: the run of RunCommand, with the same CSV and
// summary, that also draws the window's 600 x 600 surface with the window's chart code and writes
// it as a PNG, and the whole run's figure (its group counts and measures over all its rounds)
// with the study figures' code, as SVG or PNG. Starts Qt on its offscreen platform, so no display
// is needed. Returns the exit code.
int RunCommandWithPicture(const RunOptions& options);

}  // namespace zantrel::cli
