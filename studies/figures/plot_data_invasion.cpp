/*
 * Builds the invasion diagram from point summaries by way of an invasion table, and returns
 * nothing when the points form no such table. Nodes are created first, one per strategy; arrows
 * and stationary shares then refer to them by position. Sampled studies and studies of full runs
 * take the same path but differ in how runs are counted, when a row is usable and what the caption
 * says.
 */
#include "plot_data_invasion.hpp"

#include <algorithm>
#include <cstdio>

#include "invasion_table.hpp"
#include "sampled_invasion.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

std::optional<figure::StudyFigure> InvasionFigureOf(const std::vector<PointSummary>& points) {
  const auto table = InvasionTableIfAny(points);
  if (!table) return std::nullopt;
  figure::StudyFigure result;
  result.Type = figure::Kind::Invasion;
  result.Agents = table->Agents;
  const bool sampled = table->Sampled;
  std::uint64_t runs = 0;
  // A pair's rounds are counted once, in the first of its two rows.
  for (std::size_t k = 0; k < table->Rows.size(); ++k) {
    // Relies on the two rows of a sampled pair being neighbours, the first at an even index: two
    // rows of 1000 rounds each add 1000, not 2000.
    runs += sampled ? (k % 2 == 0 ? table->Rows[k].Rounds : 0) : table->Rows[k].Runs;
  }
  result.Title = "Who invades whom: " + std::to_string(table->Strategies.size()) + " strategies, " +
                 Plural(static_cast<std::uint64_t>(table->Mutants), "mutant") + " among " +
                 std::to_string(table->Agents) + " agents · " + table->Study + " · " +
                 Plural(runs, sampled ? "sampled round" : "run");
  figure::InvasionDiagram& diagram = result.Invasion;
  // Many strategies on the circle leave room for their ids only.
  const bool shortLabels = table->Strategies.size() > 12;
  for (const int s : table->Strategies) {
    diagram.Strategies.push_back(
        {s, (s - 1) / 5 + 1, shortLabels ? "s" + std::to_string(s) : StrategyLabel(s), 0, 0, 0});
  }
  // A strategy absent from the table would give an index one past the last node, so the rows and
  // shares must name listed strategies only.
  const auto indexOf = [&](int strategy) {
    return static_cast<std::size_t>(
        std::find(table->Strategies.begin(), table->Strategies.end(), strategy) -
        table->Strategies.begin());
  };
  for (const InvasionRow& row : table->Rows) {
    // A sampled row is usable only when no count of mutants lacks rounds; otherwise one run is
    // enough.
    const bool estimated = sampled ? row.MixesMissing == 0 : row.Runs > 0;
    // Relative is measured against neutral, so 1.0 is the neutral chance. A row at 0.7 draws
    // nothing; one at 1.8 with a lower bound of 0.9 draws an arrow whose flag says that the
    // interval reaches neutral.
    if (!estimated || row.Relative <= 1.0) continue;
    diagram.Arrows.push_back(
        {indexOf(row.Resident), indexOf(row.Mutant), row.Relative, row.RelativeLow <= 1.0});
  }
  diagram.Stationary = table->Complete && table->Unique;
  for (const StationaryShare& share : table->Stationary) {
    figure::InvasionNode& node = diagram.Strategies[indexOf(share.Strategy)];
    node.Share = 100.0 * share.Share;
    // Without intervals (common seeds) the whiskers close on the share.
    node.Low = table->Intervals ? 100.0 * share.Low : node.Share;
    node.High = table->Intervals ? 100.0 * share.High : node.Share;
  }
  // At most one note is set, and incompleteness is reported before a lack of uniqueness. In the
  // unsampled case n strategies need n * (n - 1) rows, so 9 strategies need 72.
  if (!table->Complete && sampled) {
    diagram.StationaryNote =
        "no stationary distribution: some pairs lack rounds at some counts of mutants";
  } else if (!table->Complete) {
    diagram.StationaryNote =
        "no stationary distribution: the rows hold " + std::to_string(table->Rows.size()) +
        " of the " + std::to_string(table->Strategies.size() * (table->Strategies.size() - 1)) +
        " ordered pairs";
  } else if (!table->Unique) {
    diagram.StationaryNote =
        "no unique stationary distribution: more than one closed set of strategies";
  }
  const std::string neutral = std::to_string(table->Mutants) + "/" + std::to_string(table->Agents);
  if (sampled) {
    result.Caption =
        "Left: an arrow from resident r to mutant m where the fixation of one mutant, from "
        "the chances of sampled rounds at every count of mutants, is above the neutral " +
        neutral +
        "; its width grows with fixation over neutral, dashed where its 95 % bootstrap "
        "interval holds the neutral chance.\nRight: the stationary distribution of the "
        "small-mutation limit, with 95 % intervals from the same " +
        std::to_string(SampledResamples) + " resamples of the rounds.";
    return result;
  }
  // snprintf cuts whatever exceeds the buffer, so a longer sentence here needs a larger one.
  char resamples[200];
  // The common-seeds wording is used only when a distribution is drawn and has no intervals.
  if (table->Intervals || !diagram.Stationary) {
    std::snprintf(resamples, sizeof resamples,
                  "Right: the stationary distribution of the small-mutation limit, with 95 %% "
                  "intervals from a parametric bootstrap of %d resamples.",
                  StationaryResamples);
  } else {
    std::snprintf(resamples, sizeof resamples,
                  "Right: the stationary distribution of the small-mutation limit, without "
                  "intervals: the pairs ran the same seeds (seeds=common).");
  }
  result.Caption =
      "Left: an arrow from resident r to mutant m where the mutants took over more "
      "often than the neutral " +
      neutral +
      "; its width grows with fixation over neutral, dashed where the 95 % Wilson "
      "interval holds the neutral chance.\n" +
      resamples;
  return result;
}

}  // namespace zantrel::studies
