/*
 * Maps a finished sensitivity result onto a figure without computing any index itself. Each
 * outcome becomes a panel and each setting a bar entry in it, so 3 outcomes over 4 settings give 3
 * panels of 4 entries.
 */
#include "plot_data_sensitivity.hpp"

#include <utility>

#include "text_fields.hpp"

namespace zantrel::studies {

figure::StudyFigure SensitivityFigure(const SensitivityResult& result) {
  figure::StudyFigure figure;
  figure.Type = figure::Kind::Sensitivity;
  figure.Ranges = result.Ranges;
  figure.Title = "Sobol indices: " + result.Description + ", " + std::to_string(result.BasePoints) +
                 " base points, " + Plural(result.Runs, "run");
  figure.Caption =
      "Bars: first-order index S1 (Saltelli 2010; the share of the outcome's variance that the "
      "setting explains alone) and total-order index ST (Jansen 1999; with its interactions).\n"
      "Lines: 95 % bootstrap intervals. Each point's outcome is the mean over its runs: the run "
      "to run spread of a point shows as variance that no setting explains.";
  for (const OutcomeSensitivity& outcome : result.Outcomes) {
    figure::SensitivityPanel panel;
    panel.Title = outcome.Outcome;
    for (std::size_t i = 0; i < result.Settings.size(); ++i) {
      // The indices are matched to the setting names by position, so both lists must keep the same
      // order and length.
      const SettingIndices& s = outcome.Indices.Settings[i];
      // The fields are filled by position: first-order value, low and high, then the same three
      // for the total index.
      panel.Bars.push_back({result.Settings[i], s.First.Value, s.First.Low, s.First.High,
                            s.Total.Value, s.Total.Low, s.Total.High});
    }
    figure.Sensitivity.push_back(std::move(panel));
  }
  return figure;
}

}  // namespace zantrel::studies
