/*
 * Reduces a round's per-agent arrays to totals by family, group and standing level, then turns
 * those into shares and means. MeasureRound does both steps in one call, and MeasureValues lays
 * its result out flat in the column order of MeasureNames.
 */
#include "round_measures.hpp"

namespace zantrel {

RoundMeasures MeasureRound(const RoundView& view) {
  std::array<double, FamilyTotal> familyGiven{};
  std::array<int, FamilyTotal> familyAgents{};
  OneBased<double, GroupTotal> groupPayoff{};
  OneBased<int, GroupTotal> groupAgents{};
  OneBased<int, StandingLevelTotal> standing{};
  double given = 0.0;
  // Sums in agent order, so that the same round always gives the same bits.
  for (int a = 1; a <= view.Agents; ++a) {
    const int group = GetStrategyId(view.PlayedStrategy[a]).group;
    const auto family = static_cast<std::size_t>(FamilyOfGroup(group));
    familyGiven[family] += view.Given[a];
    familyAgents[family] += 1;
    given += view.Given[a];
    groupPayoff[group] += view.Payoff[a];
    groupAgents[group] += 1;
    // An agent at level 3 is counted at levels 1, 2 and 3, so standing[level] holds the agents at
    // that level or higher.
    for (int level = 1; level <= view.StandingLevel[a]; ++level) standing[level] += 1;
  }

  RoundMeasures measures;
  // Over 20 iterations this is 200.0 per agent, so a family of two that gave 100.0 in all scores
  // 0.25.
  const double endowment = view.Iterations * Endowment;
  for (std::size_t f = 0; f < FamilyTotal; ++f) {
    // A family nobody played stays absent instead of becoming 0/0.
    if (familyAgents[f] > 0)
      measures.FamilyGiven[f] = familyGiven[f] / (familyAgents[f] * endowment);
  }
  measures.TotalGiven = given / (view.Agents * endowment);
  for (int g = 1; g <= GroupTotal; ++g) {
    if (groupAgents[g] > 0) measures.MeanPayoff[g] = groupPayoff[g] / groupAgents[g];
  }
  for (int level = 1; level <= StandingLevelTotal; ++level) {
    measures.StandingShare[level] = static_cast<double>(standing[level]) / view.Agents;
  }
  return measures;
}

std::array<std::optional<double>, MeasureTotal> MeasureValues(const RoundMeasures& measures) {
  std::array<std::optional<double>, MeasureTotal> values;
  // k runs on through all four blocks, so their order here must match MeasureNames.
  std::size_t k = 0;
  for (const auto& share : measures.FamilyGiven) values[k++] = share;
  values[k++] = measures.TotalGiven;
  for (int g = 1; g <= GroupTotal; ++g) values[k++] = measures.MeanPayoff[g];
  for (int level = 1; level <= StandingLevelTotal; ++level) {
    values[k++] = measures.StandingShare[level];
  }
  return values;
}

}  // namespace zantrel
