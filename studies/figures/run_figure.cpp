/*
 * Draws a single recorded run: its group counts over the rounds and three panels of per-round
 * measures. RunFigureOf first checks that the recording is whole, then fills the counts and calls
 * PanelOf once per block of measure indexes. Both the trajectory and the measures are indexed by
 * round, with the set-up at index 0.
 */
#include "run_figure.hpp"

#include <algorithm>
#include <stdexcept>

#include "stop_rules.hpp"
#include "summary_table.hpp"
#include "trajectory_measure.hpp"

namespace zantrel::studies {

namespace {

// The measures with indexes from `first` to `last` of MeasureNames as the lines of one chart;
// a measure without a value in a round leaves a gap there.
figure::MeasurePanel PanelOf(const RunOutcome& outcome, const std::string& title,
                             const std::string& valueTitle, int first, int last) {
  figure::MeasurePanel panel;
  panel.Title = title;
  panel.ValueTitle = valueTitle;
  panel.LastRound = std::max(1, outcome.Rounds);
  for (int k = first; k <= last; ++k) {
    figure::MeasureLine line;
    line.Group = MeasureGroup(k);
    line.Name = std::string(MeasureNames[static_cast<std::size_t>(k)]);
    for (std::size_t round = 0; round < outcome.Measures.size(); ++round) {
      // X and Mean grow together, so a round without a value is missing from both and the two stay
      // aligned.
      if (const auto& value = outcome.Measures[round][static_cast<std::size_t>(k)]) {
        line.X.push_back(static_cast<double>(round));
        line.Mean.push_back(*value);
      }
    }
    // A measure that had no value in any round gets no line.
    if (!line.X.empty()) panel.Lines.push_back(std::move(line));
  }
  // Called once all lines are in, since the panel is all it is given to work from.
  FitValueAxis(panel);
  return panel;
}

}  // namespace

figure::StudyFigure RunFigureOf(const ModelSettings& settings, const RunOutcome& outcome) {
  // Round 0 adds an entry, so a run of 200 rounds must hold 201 of each. A mismatch is a caller's
  // mistake rather than bad input, hence logic_error and not StudyError.
  if (outcome.Trajectory.size() != static_cast<std::size_t>(outcome.Rounds) + 1 ||
      outcome.Measures.size() != outcome.Trajectory.size()) {
    throw std::logic_error("the run was not recorded with its trajectory and measures");
  }
  figure::StudyFigure result;
  result.Type = figure::Kind::Run;
  result.Agents = outcome.Agents;
  result.Title = StudyDescription(settings) + " · seed " + std::to_string(outcome.Seed) + ", " +
                 std::to_string(outcome.Rounds) + " rounds, stopped by " +
                 StopRulesText(outcome.StopRules);
  figure::TrajectoryPanel& counts = result.Run.Counts;
  counts.Runs = 1;
  for (std::size_t round = 0; round < outcome.Trajectory.size(); ++round) {
    counts.Rounds.push_back(static_cast<double>(round));
  }
  for (int g = 1; g <= GroupTotal; ++g) {
    // A group that had no agents in any round is left out; one that died out keeps its line, with
    // zeros.
    const bool present =
        std::any_of(outcome.Trajectory.begin(), outcome.Trajectory.end(),
                    [g](const OneBased<AgentTally, GroupTotal>& count) { return count[g] > 0; });
    if (!present) continue;
    // Low and High stay empty: one run has no spread to show as a band.
    figure::GroupSeries series{g, GroupName(g), {}, {}, {}};
    for (const auto& count : outcome.Trajectory) series.Mean.push_back(count[g]);
    counts.Groups.push_back(std::move(series));
  }
  // The measures lie in three consecutive blocks: 0 to FamilyTotal, then one payoff per group,
  // then the standing levels up to MeasureTotal - 1. These offsets must follow the order of
  // MeasureNames, or lines land in the wrong panel. Each panel takes its unit from the first
  // measure of its block, so a block must share one unit.
  constexpr int Payoffs = FamilyTotal + 1;
  constexpr int Standing = Payoffs + GroupTotal;
  result.Run.Measures = {PanelOf(outcome, "Share of the endowment given in the round",
                                 std::string(MeasureUnit(0)), 0, FamilyTotal),
                         PanelOf(outcome, "Mean round payoff of each group",
                                 std::string(MeasureUnit(Payoffs)), Payoffs, Standing - 1),
                         PanelOf(outcome, "Share of agents with standing at each level",
                                 std::string(MeasureUnit(Standing)), Standing, MeasureTotal - 1)};
  result.Caption =
      "Counts after the set-up (round 0) and after every round. Measures of each round, by the "
      "strategies it was played with (see the documentation's measures):\n"
      "given_*: share of the family's endowment given away (colours of NonCoop, C_Alt 10.0 and "
      "I_Alt 10.0 for the families, black for all agents); payoff_g*: mean round payoff of each "
      "group with agents;\n"
      "standing_1..4: share of agents standing at that level after the round's last iteration "
      "(colours of I_Alt 2.5 to I_Alt 10.0, which give its amount).";
  return result;
}

}  // namespace zantrel::studies
