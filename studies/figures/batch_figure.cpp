/*
 * Fills a StudyFigure with everything a batch plot shows for one point. The group curves and the
 * measure panel are built only when the reading holds round histograms; the final-count boxes,
 * stop-rule bars and rounds histogram come from the point's own statistics. Which groups appear is
 * settled once, through ShownGroups, and that list then filters the curves, drives the boxes and
 * yields the groups the caption names as hidden.
 */
#include "batch_figure.hpp"

#include <algorithm>

#include "summary_table.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

std::vector<int> AllGroups() {
  std::vector<int> groups;
  for (int g = 1; g <= GroupTotal; ++g) groups.push_back(g);
  return groups;
}

std::vector<figure::Bar> RoundsHistogram(const PointData& point) {
  // Percentiles 0 and 100 must bound the values in Counts(), because the bar index below is
  // computed from them without a check.
  const int low = point.Statistics.Rounds().Percentile(0);
  const int high = point.Statistics.Rounds().Percentile(100);
  // The integer division plus one keeps the width at least 1 and the bars at ten or fewer. Rounds
  // 100 to 125 give a width of 25 / 10 + 1 = 3 and nine bars, the last cut to 124–125; a run of
  // 110 rounds falls in bar (110 - 100) / 3 = 3, which is 109–111.
  const int width = (high - low) / 10 + 1;
  std::vector<figure::Bar> bars;
  for (int from = low; from <= high; from += width) {
    const int to = std::min(high, from + width - 1);
    bars.push_back(
        {from == to ? std::to_string(from) : std::to_string(from) + "–" + std::to_string(to), 0});
  }
  for (const auto& [value, times] : point.Statistics.Rounds().Counts()) {
    bars[static_cast<std::size_t>((value - low) / width)].Value += static_cast<double>(times);
  }
  return bars;
}

}  // namespace

void BatchFigureOf(const StudyReading& reading, const PointData& point,
                   figure::StudyFigure& result) {
  result.Type = figure::Kind::Batch;
  result.Title = PointDescription(point) + " · " + Plural(point.Statistics.Runs(), "run") + ", " +
                 point.Statistics.Seeds().Text();
  // Stays empty without histograms; otherwise it is indexed by group number, so slot 0 is unused.
  std::vector<bool> inRounds;
  if (reading.Histograms()) {
    result.Batch.Trajectories = reading.Histograms()->Panel(AllGroups());
    inRounds.assign(GroupTotal + 1, false);
    for (int g = 1; g <= GroupTotal; ++g)
      inRounds[static_cast<std::size_t>(g)] = reading.Histograms()->Present(g);
  }
  const std::vector<int> shown = reading.ShownGroups(inRounds);
  if (reading.Histograms() && reading.Measure()) {
    figure::MeasurePanel panel;
    panel.Title =
        reading.Measure()->Name + " over the rounds: mean and 5–95 % band of the runs going";
    panel.ValueTitle = MeasureAxisTitle(*reading.Measure());
    const auto& rounds = result.Batch.Trajectories->Rounds;
    // At least 1, so that the round axis keeps a length when only round 0 exists.
    panel.LastRound = rounds.empty() ? 1 : std::max(1.0, rounds.back());
    // A negative Measure index means that the measure belongs to a strategy, whose group then
    // gives the line its group.
    const int group = reading.Measure()->Measure >= 0
                          ? MeasureGroup(reading.Measure()->Measure)
                          : GetStrategyId(reading.Measure()->Strategy).group;
    panel.Lines.push_back(reading.Measured().Line(group, reading.Measure()->Name));
    FitValueAxis(panel);
    result.Batch.Measure = panel;
  }
  if (reading.Histograms()) {
    auto& groups = result.Batch.Trajectories->Groups;
    // The panel was computed for every group before the shown ones were known, so the others are
    // dropped here.
    std::erase_if(groups, [&](const figure::GroupSeries& series) {
      return std::find(shown.begin(), shown.end(), series.Group) == shown.end();
    });
  }
  for (const int g : shown) {
    const Distribution& final = point.Statistics.FinalCount(g);
    result.Batch.Finals.push_back({g, GroupName(g), double(final.Percentile(5)),
                                   double(final.Percentile(25)), double(final.Percentile(50)),
                                   double(final.Percentile(75)), double(final.Percentile(95))});
  }
  // Each rule's share is taken of all runs, so the bars can add up to more than 100: of 10 runs, 6
  // ended by one rule and 6 by another give 60 and 60 when two runs met both.
  for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
    if (!ShownStopRule(bit, point.Statistics.StoppedBy(bit))) continue;
    result.Batch.StoppedBy.push_back({std::string(StopRuleNames[bit]),
                                      100.0 * static_cast<double>(point.Statistics.StoppedBy(bit)) /
                                          static_cast<double>(point.Statistics.Runs())});
  }
  result.Batch.RoundsRun = RoundsHistogram(point);

  std::string caption;
  if (reading.Histograms()) {
    caption = "Each round counts all " + Plural(point.Statistics.Runs(), "run") +
              ": a run that stopped early keeps its final counts for the later rounds; the "
              "dashed line counts the runs still going. " +
              BandGuide() + "\n";
    if (reading.Measure()) {
      caption += reading.Measure()->Name +
                 ": each round counts the runs that ran it and have a value there (see the "
                 "documentation's measures).\n";
    }
  }
  caption +=
      "Boxes: 25th to 75th percentile of the final counts with the median; whiskers: 5th to "
      "95th percentile. A run that several stop rules ended counts for each.";
  const std::vector<int> hidden = HiddenGroups(shown);
  if (!hidden.empty()) {
    caption += " Not shown: " + GroupList(hidden) + " (no agents " +
               (reading.Histograms() ? "in any round of any run)." : "at the end of any run).");
  }
  result.Caption = caption;
}

}  // namespace zantrel::studies
