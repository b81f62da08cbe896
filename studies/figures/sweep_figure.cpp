#include "sweep_figure.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "share_interval.hpp"
#include "summary_table.hpp"
#include "sweep_grid.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

using figure::GroupSeries;

std::optional<double> NumberOf(const std::string& text) {
  if (text.empty()) return {};
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return {};
  return value;
}

}  // namespace

SweepAxis AxisOf(const std::string& name, const std::vector<const PointData*>& points) {
  SweepAxis axis{name, {}, {}, false};
  for (const PointData* point : points) {
    const std::string text = VariableText(point->Study->Settings, name);
    if (std::find(axis.Values.begin(), axis.Values.end(), text) == axis.Values.end()) {
      axis.Values.push_back(text);
    }
  }
  std::vector<double> numbers;
  for (const std::string& value : axis.Values) {
    const auto number = NumberOf(value);
    if (!number) {
      axis.Categorical = true;
      break;
    }
    numbers.push_back(*number);
  }
  if (!axis.Categorical) {
    std::vector<std::size_t> order(axis.Values.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
    std::vector<std::string> values;
    for (const std::size_t k : order) {
      values.push_back(axis.Values[k]);
      axis.Positions.push_back(numbers[k]);
    }
    axis.Values = values;
  } else {
    for (std::size_t k = 0; k < axis.Values.size(); ++k) {
      axis.Positions.push_back(static_cast<double>(k));
    }
  }
  return axis;
}

void SweepFigureOf(const StudyReading& reading, const std::vector<const PointData*>& points,
                   const std::vector<std::string>& varied, figure::StudyFigure& result) {
  const SweepAxis x = AxisOf(varied[0], points);
  result.XName = x.Name;
  result.XLabels = x.Values;
  result.CategoricalX = x.Categorical;
  const std::vector<int> shown = reading.ShownGroups({});

  // The title: what all points share, what varies, the runs and seeds.
  const ModelSettings& first = points.front()->Study->Settings;
  std::vector<std::string> sharedParts;
  for (const std::string& name : StudyVariableNames()) {
    if (std::find(varied.begin(), varied.end(), name) != varied.end()) continue;
    if (name == "scenario") {
      sharedParts.push_back("scenario " + first.Start.Text());
    } else if (name == "rounds") {
      sharedParts.push_back("round limit " + std::to_string(first.RoundLimit));
    } else {
      for (const auto& [changed, text] : NonDefaultSettings(first)) {
        if (changed == name) sharedParts.push_back(name + "=" + text);
      }
    }
  }
  for (const auto& [name, value] : reading.Request().Where) {
    sharedParts.push_back("where " + name + "=" + value);
  }
  const std::string shared = CommaList(sharedParts);
  std::uint64_t fewest = std::numeric_limits<std::uint64_t>::max(), most = 0;
  for (const PointData* point : points) {
    fewest = std::min(fewest, point->Statistics.Runs());
    most = std::max(most, point->Statistics.Runs());
  }
  const bool sameSeeds = std::all_of(points.begin(), points.end(), [&](const PointData* point) {
    return point->Statistics.Seeds() == points.front()->Statistics.Seeds();
  });
  std::string variedText;
  for (const std::string& name : varied) {
    variedText += (variedText.empty() ? "" : " and ") + name + " (" +
                  Plural(AxisOf(name, points).Values.size(), "value") + ")";
  }
  result.Title = "sweep of " + Plural(points.size(), "point") + " over " + variedText + ": " +
                 shared + " · " +
                 (fewest == most ? std::to_string(most)
                                 : std::to_string(fewest) + " to " + std::to_string(most)) +
                 " runs per point, " +
                 (sameSeeds ? points.front()->Statistics.Seeds().Text() + " at every point"
                            : std::string("seeds differing between points"));

  const std::string hiddenText =
      HiddenGroups(shown).empty()
          ? std::string()
          : " Not shown: " + GroupList(HiddenGroups(shown)) + " (no agents at the end of any run).";
  const std::string wonText =
      "Won: the group ended a run with the largest count; a tie counts for each group in it.";

  if (reading.Request().HeatMapGroup) {
    const int group = *reading.Request().HeatMapGroup;
    const SweepAxis y = AxisOf(varied[1], points);
    result.Type = figure::Kind::HeatMap;
    result.Heat.Group = group;
    result.Heat.GroupName = GroupName(group);
    result.Heat.YName = y.Name;
    result.Heat.XLabels = x.Values;
    result.Heat.YLabels = y.Values;
    result.Heat.Share.assign(y.Values.size(), std::vector<double>(x.Values.size(), std::nan("")));
    for (const PointData* point : points) {
      const std::size_t column = x.IndexOf(VariableText(point->Study->Settings, x.Name));
      const std::size_t row = y.IndexOf(VariableText(point->Study->Settings, y.Name));
      result.Heat.Share[row][column] = 100.0 * static_cast<double>(point->Statistics.Most(group)) /
                                       static_cast<double>(point->Statistics.Runs());
    }
    result.Caption = "Each cell: the % of the point's runs that " + GroupName(group) + " won. " +
                     wonText + " An empty cell: no runs at that point.";
    return;
  }

  result.Type = figure::Kind::Sweep;
  std::vector<std::string> panelValues = {""};
  SweepAxis across;
  if (varied.size() == 2) {
    across = AxisOf(varied[1], points);
    panelValues = across.Values;
  }
  for (const std::string& value : panelValues) {
    figure::SweepPanel panel;
    if (varied.size() == 2) panel.Title = across.Name + "=" + value;
    std::vector<const PointData*> row;
    for (std::size_t k = 0; k < x.Values.size(); ++k) {
      for (const PointData* point : points) {
        if (VariableText(point->Study->Settings, x.Name) == x.Values[k] &&
            (varied.size() < 2 || VariableText(point->Study->Settings, across.Name) == value)) {
          row.push_back(point);
          panel.X.push_back(x.Positions[k]);
          break;
        }
      }
    }
    for (const int g : shown) {
      GroupSeries counts{g, GroupName(g), {}, {}, {}};
      GroupSeries won{g, GroupName(g), {}, {}, {}};
      for (const PointData* point : row) {
        counts.Mean.push_back(point->Statistics.FinalCount(g).Mean());
        counts.Low.push_back(point->Statistics.FinalCount(g).Percentile(5));
        counts.High.push_back(point->Statistics.FinalCount(g).Percentile(95));
        won.Mean.push_back(100.0 * static_cast<double>(point->Statistics.Most(g)) /
                           static_cast<double>(point->Statistics.Runs()));
        const ShareInterval interval =
            WilsonInterval(point->Statistics.Most(g), point->Statistics.Runs());
        won.Low.push_back(100.0 * interval.Low);
        won.High.push_back(100.0 * interval.High);
      }
      panel.Counts.push_back(std::move(counts));
      panel.Won.push_back(std::move(won));
    }
    result.Panels.push_back(std::move(panel));
  }
  result.Caption = std::string(varied.size() == 2 ? "Top row" : "Left") +
                   ": the mean final count of each group over the point's runs. " + BandGuide() +
                   "\n" + (varied.size() == 2 ? "Bottom row" : "Right") +
                   ": the % of runs each group won, with its 95 % Wilson score interval. " +
                   wonText + hiddenText;
}

}  // namespace zantrel::studies
