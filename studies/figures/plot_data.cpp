/*
 * Turns a plot request into a finished figure, or into a StudyError that tells the user what to
 * change. StudyFigureOf reads the inputs, then FigureOf checks the reading, surveys its points and
 * hands both to FigureOfPoints, which picks the invasion, batch or sweep figure. The survey is the
 * shared state: its list of varied settings decides both the kind of figure and the text of its
 * ranges.
 */
#include "plot_data.hpp"

#include <algorithm>
#include <utility>

#include "batch_figure.hpp"
#include "invasion_design.hpp"
#include "plot_data_invasion.hpp"
#include "study_error.hpp"
#include "study_reading.hpp"
#include "summary_table.hpp"
#include "sweep_figure.hpp"
#include "sweep_grid.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

// The figure of what was read: an invasion study's, a batch's or a sweep's.
figure::StudyFigure FigureOfPoints(const StudyReading& reading, const PointsSurvey& survey) {
  // Without a sweep there is no setting to spread several points over, so they are refused and
  // their descriptions listed.
  if (!reading.Sweep() && survey.Points > 1) {
    std::string names;
    for (std::size_t k = 0; k < survey.Descriptions.size(); ++k) {
      names += (k ? "; " : "") + survey.Descriptions[k];
    }
    throw StudyError("the CSVs hold runs of " + std::to_string(survey.Points) +
                     " studies with different settings (" + names +
                     (survey.Points > 3 ? "; ..." : "") + "): plot one study at a time");
  }

  // An invasion figure is tried before the limit on varied settings, so such a study is not held
  // to that limit. Asking for trajectories or a heat map skips the attempt, and points that form
  // no invasion table fall through to the checks below.
  if (reading.Sweep() && reading.Request().TrajectoriesPath.empty() &&
      !reading.Request().HeatMapGroup &&
      (survey.Sampled || survey.Few.size() <= MostInvasionPoints)) {
    if (auto invasion = InvasionFigureOf(survey.Few)) return std::move(*invasion);
  }

  const std::vector<std::string>& varied = survey.Varied;
  // Checked before the option checks, so a sweep of three settings gets this message even when
  // --group is given. The suggested --where uses the first varied setting and its first value, so
  // it can be typed as shown.
  if (varied.size() > 2) {
    std::string list;
    for (const std::string& name : varied) {
      list += (list.empty() ? "" : ", ") + name + " (" + survey.Settings.at(name).CountText() + ")";
    }
    throw StudyError("the sweep varies " + std::to_string(varied.size()) + " settings: " + list +
                     "; a figure shows at most two: fix all but two with "
                     "--where NAME=VALUE, such as --where " +
                     varied.front() + "=" + survey.Settings.at(varied.front()).Values.front());
  }
  if (reading.Request().HeatMapGroup && varied.size() != 2) {
    throw StudyError("--group draws the heat map of a sweep of two varied settings, but " +
                     (reading.Sweep() ? "the sweep varies " + Plural(varied.size(), "setting")
                                      : std::string("the CSVs hold a batch")) +
                     (varied.empty() ? "" : " (" + CommaList(varied) + ")"));
  }
  if (!reading.Request().TrajectoriesPath.empty() && !varied.empty()) {
    throw StudyError("--trajectories draws the rounds of one point, but the sweep varies " +
                     CommaList(varied) + ": pick one point with --where NAME=VALUE for each");
  }

  figure::StudyFigure result;
  result.Agents = survey.Agents;
  // A sweep narrowed to a single point varies nothing and is drawn as a batch; First is
  // dereferenced, so the survey must hold a point.
  if (varied.empty()) {
    BatchFigureOf(reading, *survey.First, result);
  } else {
    SweepFigureOf(reading, survey, result);
  }
  return result;
}

// "varied: benefit 1 to 1.6 (7 values); update truncation, moran (2 values)": the values that
// the points hold of each setting they vary, numbers from the least to the largest, names as
// they come, the first few.
std::string VariedRanges(const PointsSurvey& survey) {
  std::string text;
  for (const std::string& name : survey.Varied) {
    const SettingSurvey& setting = survey.Settings.at(name);
    std::string range;
    if (setting.Numbers) {
      range = setting.LowText + " to " + setting.HighText;
    } else {
      for (std::size_t k = 0; k < setting.Values.size() && k < 3; ++k) {
        range += (k ? ", " : "") + setting.Values[k];
      }
      // Three names are listed at most: a, b, c and d print as "a, b, c, ...". Many adds the dots
      // even when Values itself is short.
      if (setting.Values.size() > 3 || setting.Many) range += ", ...";
    }
    text +=
        (text.empty() ? "varied: " : "; ") + name + " " + range + " (" + setting.CountText() + ")";
  }
  return text;
}

// The figure of what was read, with the ranges of what it varies.
figure::StudyFigure FigureOf(const StudyReading& reading) {
  reading.CheckRead();
  const PointsSurvey survey = SurveyPoints(reading);
  figure::StudyFigure figure = FigureOfPoints(reading, survey);
  // Set here for whichever figure was chosen; it is empty when nothing varies.
  figure.Ranges = VariedRanges(survey);
  return figure;
}

}  // namespace

figure::Format FigureFormat(const std::string& path, const std::string& option) {
  const auto format = figure::FormatOfPath(path);
  if (!format) {
    throw StudyError(option + " \"" + path +
                     "\": the figure's name must end in .svg (vector, for papers) or .png");
  }
  return *format;
}

int ParseGroup(const std::string& text) {
  std::string names;
  for (int g = 1; g <= GroupTotal; ++g) {
    // The match is exact, so "G3" is refused; the names collected on the way serve only the error
    // message.
    if (text == GroupName(g) || text == "g" + std::to_string(g)) return g;
    names += (g > 1 ? ", \"" : "\"") + GroupName(g) + "\"";
  }
  throw StudyError("--group: unknown group \"" + text + "\": use " + names + " or g1..g9");
}

figure::StudyFigure StudyFigureOf(const PlotRequest& request, StudyInputs& inputs,
                                  std::vector<std::string>* coverageProblems,
                                  const ScratchStreams& scratch) {
  StudyReading reading(request, inputs, scratch);
  reading.Read();
  // Filled before the figure is computed, so the caller has the problems even when FigureOf
  // throws.
  if (coverageProblems) *coverageProblems = reading.CoverageProblems();
  return FigureOf(reading);
}

}  // namespace zantrel::studies
