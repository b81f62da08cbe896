#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "round_view.hpp"
#include "strategy.hpp"

namespace zantrel {

inline constexpr int FamilyTotal = 3;  // NonCoop, C_Alt, I_Alt, in the order of Family

// The measures of one round, worked out from its RoundView. A value is absent where it would be
// a mean over no agents.
struct RoundMeasures {
  // The share of its endowment over the round (Iterations x 10.0 per agent) that each family
  // gave away, by the strategies the round was played with; and that of all agents.
  std::array<std::optional<double>, FamilyTotal> FamilyGiven{};
  double TotalGiven = 0.0;
  // The mean round payoff of the agents that played each group in the round.
  OneBased<std::optional<double>, GroupTotal> MeanPayoff{};
  // The share of agents standing at each level 1..4 after the round's last iteration.
  OneBased<double, StandingLevelTotal> StandingShare{};
};

RoundMeasures MeasureRound(const RoundView& view);

// The measures as named columns, in this order: given_noncoop, given_calt, given_ialt,
// given_total, payoff_g1..payoff_g9, standing_1..standing_4.
inline constexpr int MeasureTotal = FamilyTotal + 1 + GroupTotal + StandingLevelTotal;
inline constexpr std::array<std::string_view, MeasureTotal> MeasureNames = {
    "given_noncoop", "given_calt", "given_ialt", "given_total", "payoff_g1", "payoff_g2",
    "payoff_g3",     "payoff_g4",  "payoff_g5",  "payoff_g6",   "payoff_g7", "payoff_g8",
    "payoff_g9",     "standing_1", "standing_2", "standing_3",  "standing_4"};
std::array<std::optional<double>, MeasureTotal> MeasureValues(const RoundMeasures& measures);

// What the measure at `index` of MeasureNames is measured in, for axes and descriptions.
constexpr std::string_view MeasureUnit(std::size_t index) {
  if (index <= FamilyTotal) return "share of the endowment given, 0 to 1";
  if (index <= FamilyTotal + GroupTotal) {
    return "payoff of a round, in the endowment's units (10.0 an iteration, discounted)";
  }
  return "share of all agents, 0 to 1";
}

}  // namespace zantrel
