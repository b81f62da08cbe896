#include "plot_data.hpp"

#include <algorithm>
#include <utility>

#include "batch_figure.hpp"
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
figure::StudyFigure FigureOf(const StudyReading& reading) {
  const std::vector<const PointData*> points = reading.Points();
  if (!reading.Sweep() && points.size() > 1) {
    std::string names;
    for (std::size_t k = 0; k < points.size() && k < 3; ++k) {
      names += (k ? "; " : "") + PointDescription(*points[k]);
    }
    throw StudyError("the CSVs hold runs of " + std::to_string(points.size()) +
                     " studies with different settings (" + names +
                     (points.size() > 3 ? "; ..." : "") + "): plot one study at a time");
  }

  if (reading.Sweep() && reading.Request().TrajectoriesPath.empty() &&
      !reading.Request().HeatMapGroup) {
    std::vector<PointSummary> summaries;
    for (const PointData* point : points) {
      summaries.push_back(
          {point->Point, point->Study->Settings, point->Statistics, point->IndependentFrom});
    }
    if (auto invasion = InvasionFigureOf(summaries)) return std::move(*invasion);
  }

  std::vector<const ModelSettings*> settings;
  for (const PointData* point : points) settings.push_back(&point->Study->Settings);
  std::vector<std::string> varied = DifferingSettings(settings);
  if (reading.Sweep()) {
    // In the order the sweep varies them: the slowest along the points first, as --vary gave
    // them. With two, the first goes on the x axis, the second across the panels.
    const auto changes = [&](const std::string& name) {
      int count = 0;
      for (std::size_t k = 1; k < points.size(); ++k) {
        count += VariableText(points[k - 1]->Study->Settings, name) !=
                 VariableText(points[k]->Study->Settings, name);
      }
      return count;
    };
    std::vector<std::pair<int, std::string>> ordered;
    for (std::string& name : varied) ordered.emplace_back(changes(name), std::move(name));
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 0; k < varied.size(); ++k) varied[k] = std::move(ordered[k].second);
  }
  if (varied.size() > 2) {
    std::string list;
    for (const std::string& name : varied) {
      list += (list.empty() ? "" : ", ") + name + " (" +
              Plural(AxisOf(name, points).Values.size(), "value") + ")";
    }
    throw StudyError("the sweep varies " + std::to_string(varied.size()) + " settings: " + list +
                     "; a figure shows at most two: fix all but two with "
                     "--where NAME=VALUE, such as --where " +
                     varied.front() + "=" + AxisOf(varied.front(), points).Values.front());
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
  result.Agents = points.front()->Study->Settings.Agents;
  for (const PointData* point : points) {
    result.Agents = std::max(result.Agents, point->Study->Settings.Agents);
  }
  if (varied.empty()) {
    BatchFigureOf(reading, *points.front(), result);
  } else {
    SweepFigureOf(reading, points, varied, result);
  }
  return result;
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
    if (text == GroupName(g) || text == "g" + std::to_string(g)) return g;
    names += (g > 1 ? ", \"" : "\"") + GroupName(g) + "\"";
  }
  throw StudyError("--group: unknown group \"" + text + "\": use " + names + " or g1..g9");
}

std::string VariedRanges(const std::vector<const ModelSettings*>& points,
                         const std::vector<std::string>& varied) {
  std::string text;
  for (const std::string& name : varied) {
    std::vector<std::string> values;
    for (const ModelSettings* point : points) {
      const std::string value = VariableText(*point, name);
      if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
    }
    // Numbers from the least to the largest; names as they come, the first few.
    std::string range;
    const auto number = [](const std::string& value) { return ParseDecimal(value); };
    if (std::all_of(values.begin(), values.end(), [&](const auto& v) { return number(v); })) {
      const auto [least, largest] = std::minmax_element(
          values.begin(), values.end(),
          [&](const std::string& a, const std::string& b) { return *number(a) < *number(b); });
      range = values.size() == 1 ? *least : *least + " to " + *largest;
    } else {
      for (std::size_t k = 0; k < values.size() && k < 3; ++k) range += (k ? ", " : "") + values[k];
      if (values.size() > 3) range += ", ...";
    }
    text += (text.empty() ? "" : "; ") + name + " " + range + " (" +
            Plural(static_cast<std::int64_t>(values.size()), "value") + ")";
  }
  return text;
}

figure::StudyFigure StudyFigureOf(const PlotRequest& request, StudyInputs& inputs,
                                  std::vector<std::string>* coverageProblems) {
  StudyReading reading(request, inputs);
  reading.Read();
  if (coverageProblems) *coverageProblems = reading.CoverageProblems();
  figure::StudyFigure figure = FigureOf(reading);
  std::vector<const ModelSettings*> points;
  for (const PointData* point : reading.Points()) points.push_back(&point->Study->Settings);
  const std::vector<std::string> varied = DifferingSettings(points);
  if (!varied.empty()) figure.Ranges = "varied: " + VariedRanges(points, varied);
  return figure;
}

}  // namespace zantrel::studies
