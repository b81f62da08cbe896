/*
 * Turns the points of a sweep into curves or a heat map, in two passes, so that the points need
 * not be held in memory. SurveyPoints makes the first and finds which settings vary, over what
 * values and how often they change. SweepFigureOf then lays out one or two axes with DrawnAxisOf,
 * pools the runs of the second pass into a grid of cells by PlaceOf, and writes series, title and
 * caption from the grid. Both passes must see the same points, since the places on an axis are
 * made from the values found in the first.
 */
#include "sweep_figure.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "formatted_text.hpp"
#include "invasion_design.hpp"
#include "share_interval.hpp"
#include "summary_table.hpp"
#include "sweep_grid.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

using figure::GroupSeries;

// The whole text must be a finite number: "1.5" gives 1.5, while "1.5x", "inf" and an empty text
// give nothing.
std::optional<double> NumberOf(const std::string& text) {
  if (text.empty()) return {};
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return {};
  return value;
}

// A varied setting as the figure draws it: one place per value, by number when all are numbers
// and else in the order of the points; or ranges of equal width over its numbers.
struct DrawnAxis {
  std::string Name;
  std::vector<std::string> Labels;  // the values, or the middle of each range
  std::vector<std::string> Spans;   // of the ranges: "1.00..1.04"
  std::vector<double> Positions;
  bool Categorical = false;
  bool Ranges = false;
  double Low = 0, Width = 1;                 // of the ranges
  std::map<std::string, std::size_t> Place;  // of each value, one by one

  std::size_t PlaceOf(const ModelSettings& settings) const {
    const std::string value = VariableText(settings, Name);
    // The lookup is by exact text, which holds because the survey took its values from
    // VariableText as well. In ranges, with Low 1, High 2 and 50 ranges of width 0.02, 1.05 has
    // offset 2.5 and lands in place 2; High itself has offset 50 and is clamped to the last place,
    // 49.
    if (!Ranges) return Place.at(value);
    const double offset = std::floor((NumberOf(value).value_or(Low) - Low) / Width);
    return static_cast<std::size_t>(
        std::clamp(offset, 0.0, static_cast<double>(Labels.size() - 1)));
  }
};

DrawnAxis DrawnAxisOf(const std::string& name, const SettingSurvey& survey, std::size_t most,
                      std::size_t ranges) {
  DrawnAxis axis;
  axis.Name = name;
  // Both tests are needed: Many tells of values that were not kept, and the size is held against
  // this axis's own limit, which may be far lower than the number kept.
  if (!survey.Many && survey.Values.size() <= most) {
    std::vector<std::string> values = survey.Values;
    axis.Categorical = !survey.Numbers;
    if (survey.Numbers) {
      // Two texts of the same number, such as "1" and "1.0", keep the order they were seen in and
      // get a place each. NumberOf can be dereferenced because Numbers says that each value
      // parsed.
      std::stable_sort(
          values.begin(), values.end(),
          [](const std::string& a, const std::string& b) { return *NumberOf(a) < *NumberOf(b); });
    }
    for (std::size_t k = 0; k < values.size(); ++k) {
      axis.Place[values[k]] = k;
      axis.Positions.push_back(survey.Numbers ? *NumberOf(values[k]) : static_cast<double>(k));
    }
    // Moved only now, since the loop above still reads the values.
    axis.Labels = std::move(values);
    return axis;
  }
  if (!survey.Numbers) {
    throw StudyError(name + " takes " + survey.CountText() +
                     " in the CSVs, not all of them numbers, and a figure draws at most " +
                     std::to_string(most) + " of them: pick the points to draw with --where " +
                     name + "=VALUE");
  }
  axis.Ranges = true;
  axis.Low = survey.Low;
  // Different texts can stand for one number, which leaves no span to divide; a width of 1 then
  // keeps the logarithm below and the division in PlaceOf defined.
  axis.Width = survey.High > survey.Low ? (survey.High - survey.Low) / ranges : 1;
  // Labels with the decimals that tell one range from the next.
  const int digits = std::max(0, -static_cast<int>(std::floor(std::log10(axis.Width))));
  for (std::size_t k = 0; k < ranges; ++k) {
    const double low = survey.Low + axis.Width * static_cast<double>(k);
    // The last range ends at High itself, so that rounding in the sum does not shift the end of
    // the axis.
    const double high = k + 1 == ranges ? survey.High : low + axis.Width;
    axis.Spans.push_back(FormattedText("%.*f..%.*f", digits, low, digits, high));
    axis.Labels.push_back(FormattedText("%.*f", digits, (low + high) / 2));
    axis.Positions.push_back((low + high) / 2);
  }
  return axis;
}

// The runs of the points that fall in one place of a figure, pooled.
struct Cell {
  std::uint64_t Runs = 0;
  OneBased<std::uint64_t, GroupTotal> Most{};
  OneBased<Distribution, GroupTotal> Final{};

  // Adds counts and merges distributions instead of averaging the points' results, so a point with
  // more runs weighs more in its cell.
  void Add(const StudyStatistics& statistics) {
    Runs += statistics.Runs();
    for (int g = 1; g <= GroupTotal; ++g) {
      Most[g] += statistics.Most(g);
      Final[g].Merge(statistics.FinalCount(g));
    }
  }
};

// "benefit (3 values)", "benefit (more than 250 values, in 50 ranges)".
std::string AxisText(const DrawnAxis& axis, const SettingSurvey& survey) {
  return axis.Name + " (" + survey.CountText() +
         (axis.Ranges ? ", in " + std::to_string(axis.Labels.size()) + " ranges" : "") + ")";
}

// What the caption says of the axes drawn in ranges; nothing when none is.
std::string RangesText(const std::vector<const DrawnAxis*>& axes) {
  std::vector<std::string> parts;
  for (const DrawnAxis* axis : axes) {
    // A null pointer stands for an absent second axis.
    if (axis && axis->Ranges) {
      parts.push_back(axis->Name + " in " + std::to_string(axis->Labels.size()) + " ranges");
    }
  }
  if (parts.empty()) return {};
  // Starts with a line break because it is appended to the end of a caption.
  return "\nWith more values than a figure draws one by one, " + CommaList(parts) +
         " of equal width, each named by its middle: a range pools the runs of the points whose "
         "values lie in it.";
}

}  // namespace

void SettingSurvey::Add(const std::string& value) {
  // Taken before the value is stored, as it decides below whether Low and High are set or
  // compared.
  const bool first = Values.empty();
  if (!first) {
    Differs = Differs || value != Values.front();
    // Differs compares with the first value and Changes with the one before: 1, 1, 2, 2 changes
    // once, 1, 2, 1, 2 three times. Last must therefore be updated after this line.
    Changes += value != Last;
  }
  Last = value;
  if (!Seen.contains(value)) {
    // Keeps one value beyond MostAxisValues, which is enough to tell that an axis is over its
    // limit; a further new value only sets Many.
    if (Seen.size() <= MostAxisValues) {
      Seen.insert(value);
      Values.push_back(value);
    } else {
      Many = true;
    }
  }
  if (const auto number = NumberOf(value)) {
    // The texts are chosen before Low and High move, or the comparisons would be with the new
    // number itself. The range is of use only while Numbers holds.
    if (first || *number < Low) LowText = value;
    if (first || *number > High) HighText = value;
    Low = first ? *number : std::min(Low, *number);
    High = first ? *number : std::max(High, *number);
  } else {
    Numbers = false;
  }
}

std::string SettingSurvey::CountText() const {
  return Many ? "more than " + std::to_string(Values.size()) + " values"
              : Plural(Values.size(), "value");
}

PointsSurvey SurveyPoints(const StudyReading& reading) {
  PointsSurvey survey;
  const std::vector<std::string> names = StudyVariableNames();
  // Only an invasion study's figure needs its points held: a few of them, or its sampled rounds.
  const bool invasion = reading.Sweep() && reading.Request().TrajectoriesPath.empty() &&
                        !reading.Request().HeatMapGroup;
  reading.VisitPoints([&](const PointData& point) {
    const ModelSettings& settings = point.Study->Settings;
    const std::uint64_t runs = point.Statistics.Runs();
    // The run counts start from the first point, since a minimum that started at 0 would stay
    // there.
    if (!survey.First) {
      survey.First = point;
      survey.FewestRuns = survey.MostRuns = runs;
    }
    if (survey.Descriptions.size() < 3) survey.Descriptions.push_back(PointDescription(point));
    // Updated before the test below, so the first point without samples ends the keeping of every
    // point and the limit on the number applies from there.
    survey.Sampled = survey.Sampled && !point.Statistics.Samples().empty();
    if (invasion && (survey.Sampled || survey.Few.size() <= MostInvasionPoints)) {
      survey.Few.push_back({point.Point, settings, point.Statistics, point.IndependentFrom});
    }
    for (const std::string& name : names) survey.Settings[name].Add(VariableText(settings, name));
    survey.Agents = std::max(survey.Agents, settings.Agents);
    survey.FewestRuns = std::min(survey.FewestRuns, runs);
    survey.MostRuns = std::max(survey.MostRuns, runs);
    survey.SameSeeds =
        survey.SameSeeds && point.Statistics.Seeds() == survey.First->Statistics.Seeds();
    ++survey.Points;
  });
  for (const std::string& name : names) {
    // Varied starts in the order of StudyVariableNames; for a batch it stays so.
    if (survey.Settings[name].Differs) survey.Varied.push_back(name);
  }
  if (reading.Sweep()) {
    // With two, the first goes on the x axis, the second across the panels.
    std::stable_sort(survey.Varied.begin(), survey.Varied.end(),
                     [&](const std::string& a, const std::string& b) {
                       // The setting that changes least from point to point is the outermost of
                       // the sweep. In a grid of 3 by 4 values the outer one changes 2 times over
                       // the 12 points and the inner one 11 times. This rests on points visited in
                       // the order of their number; ties keep the order of the names.
                       return survey.Settings.at(a).Changes < survey.Settings.at(b).Changes;
                     });
  }
  return survey;
}

void SweepFigureOf(const StudyReading& reading, const PointsSurvey& survey,
                   figure::StudyFigure& result) {
  // Needs a survey with a first point and at least one varied setting, and exactly two for a heat
  // map, which reads the second axis without asking whether it is there.
  const std::vector<std::string>& varied = survey.Varied;
  const bool heat = reading.Request().HeatMapGroup.has_value();
  const DrawnAxis x =
      DrawnAxisOf(varied[0], survey.Settings.at(varied[0]), heat ? MostHeatValues : MostAxisValues,
                  heat ? HeatRanges : AxisRanges);
  std::optional<DrawnAxis> across;
  if (varied.size() == 2) {
    across = DrawnAxisOf(varied[1], survey.Settings.at(varied[1]),
                         heat ? MostHeatValues : MostPanelValues, heat ? HeatRanges : PanelRanges);
  }
  result.XName = x.Name;
  result.XLabels = x.Labels;
  result.CategoricalX = x.Categorical;
  // Nothing is added to the groups present at the end of a run, since no rounds are drawn here.
  const std::vector<int> shown = reading.ShownGroups({});

  // The runs of every place of the figure: [panel or row of the heat map][x].
  std::vector<std::vector<Cell>> cells(across ? across->Labels.size() : 1,
                                       std::vector<Cell>(x.Labels.size()));
  reading.VisitPoints([&](const PointData& point) {
    const ModelSettings& settings = point.Study->Settings;
    // Without a second axis there is a single row, 0. Several points can fall in one cell when an
    // axis is in ranges.
    cells[across ? across->PlaceOf(settings) : 0][x.PlaceOf(settings)].Add(point.Statistics);
  });

  // The title: what all points share, what varies, the runs and seeds.
  const ModelSettings& first = survey.First->Study->Settings;
  std::vector<std::string> sharedParts;
  // A setting that is not varied has the same value at every point, so the first point speaks for
  // all. Scenario and round limit are named even at their defaults, the others only when they
  // differ from them.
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
  std::string variedText = AxisText(x, survey.Settings.at(x.Name));
  if (across) variedText += " and " + AxisText(*across, survey.Settings.at(across->Name));
  result.Title =
      "sweep of " + Plural(survey.Points, "point") + " over " + variedText + ": " +
      CommaList(sharedParts) + " · " +
      (survey.FewestRuns == survey.MostRuns
           ? std::to_string(survey.MostRuns)
           : std::to_string(survey.FewestRuns) + " to " + std::to_string(survey.MostRuns)) +
      " runs per point, " +
      (survey.SameSeeds ? survey.First->Statistics.Seeds().Text() + " at every point"
                        : std::string("seeds differing between points"));

  const std::string hiddenText =
      HiddenGroups(shown).empty()
          ? std::string()
          : " Not shown: " + GroupList(HiddenGroups(shown)) + " (no agents at the end of any run).";
  const std::string wonText =
      "Won: the group ended a run with the largest count; a tie counts for each group in it.";
  const std::string rangesText = RangesText({&x, across ? &*across : nullptr});

  if (heat) {
    const int group = *reading.Request().HeatMapGroup;
    result.Type = figure::Kind::HeatMap;
    result.Heat.Group = group;
    result.Heat.GroupName = GroupName(group);
    result.Heat.YName = across->Name;
    result.Heat.XLabels = x.Labels;
    result.Heat.YLabels = across->Labels;
    // Cells start as NaN and stay so without runs, which keeps "no runs" apart from a share of 0
    // %. A group that won 30 of 120 pooled runs gets 25.
    result.Heat.Share.assign(across->Labels.size(),
                             std::vector<double>(x.Labels.size(), std::nan("")));
    for (std::size_t row = 0; row < cells.size(); ++row) {
      for (std::size_t column = 0; column < x.Labels.size(); ++column) {
        const Cell& cell = cells[row][column];
        if (cell.Runs == 0) continue;
        result.Heat.Share[row][column] =
            100.0 * static_cast<double>(cell.Most[group]) / static_cast<double>(cell.Runs);
      }
    }
    result.Caption = "Each cell: the % of the point's runs that " + GroupName(group) + " won. " +
                     wonText + " An empty cell: no runs at that point." + rangesText;
    return;
  }

  result.Type = figure::Kind::Sweep;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    figure::SweepPanel panel;
    if (across) {
      panel.Title = across->Ranges ? across->Name + " " + across->Spans[row]
                                   : across->Name + "=" + across->Labels[row];
    }
    // Places without runs are left out of X and of each series alike, so that index k means the
    // same place in all of them. The pointers stay valid because the grid no longer changes size.
    std::vector<const Cell*> drawn;
    for (std::size_t k = 0; k < x.Labels.size(); ++k) {
      if (cells[row][k].Runs == 0) continue;
      drawn.push_back(&cells[row][k]);
      panel.X.push_back(x.Positions[k]);
    }
    for (const int g : shown) {
      GroupSeries counts{g, GroupName(g), {}, {}, {}};
      GroupSeries won{g, GroupName(g), {}, {}, {}};
      for (const Cell* cell : drawn) {
        // Mean and percentiles come from the pooled final counts of the cell's runs, not from the
        // means of its points.
        counts.Mean.push_back(cell->Final[g].Mean());
        counts.Low.push_back(cell->Final[g].Percentile(5));
        counts.High.push_back(cell->Final[g].Percentile(95));
        won.Mean.push_back(100.0 * static_cast<double>(cell->Most[g]) /
                           static_cast<double>(cell->Runs));
        // The interval allows for few runs: with 0 wins in 20 the share is 0 %, yet the upper end
        // lies near 16 %.
        const ShareInterval interval = WilsonInterval(cell->Most[g], cell->Runs);
        won.Low.push_back(100.0 * interval.Low);
        won.High.push_back(100.0 * interval.High);
      }
      panel.Counts.push_back(std::move(counts));
      panel.Won.push_back(std::move(won));
    }
    result.Panels.push_back(std::move(panel));
  }
  // The wording follows the layout: counts above shares when there are panels across, side by side
  // when there is one panel.
  result.Caption = std::string(across ? "Top row" : "Left") +
                   ": the mean final count of each group over the point's runs. " + BandGuide() +
                   "\n" + (across ? "Bottom row" : "Right") +
                   ": the % of runs each group won, with its 95 % Wilson score interval. " +
                   wonText + hiddenText + rangesText;
}

}  // namespace zantrel::studies
