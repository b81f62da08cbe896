#pragma once

#include "model_settings.hpp"
#include "run_outcome.hpp"
#include "study_figure.hpp"

namespace zantrel::studies {

// The picture of one whole run: its group counts over all its rounds, and its measures (the
// shares of the endowment given, the mean payoff of each group, the shares of agents with
// standing). `outcome` must hold its trajectory with the measures (RunSeeded with the trajectory
// and TrajectoryExtras::Measures).
figure::StudyFigure RunFigureOf(const ModelSettings& settings, const RunOutcome& outcome);

}  // namespace zantrel::studies
