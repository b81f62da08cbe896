#pragma once

#include "arguments.hpp"
#include "output_lock.hpp"
#include "plot_data.hpp"

namespace zantrel::cli {

// `zantrel-cli plot`: reads the study CSVs (and trajectories), draws the figure with Qt Charts on
// Qt's offscreen platform and writes it as SVG or PNG, whole or not at all. Also the end of
// `batch --plot` and `sweep --plot`, which hold the figure's lock (`held`) from the study's start.
// Returns the exit code.
int PlotCommand(const PlotOptions& options, OutputLock held = {});

}  // namespace zantrel::cli
