#pragma once

#include <array>
#include <cstdint>

namespace zantrel {

// The population of the four scenarios and of the window's map.
inline constexpr int ScenarioAgentCount = 100;
inline constexpr int StrategyTotal = 45;
inline constexpr int GroupTotal = 9;
inline constexpr int VariantTotal = 5;
inline constexpr int StandingLevelTotal = 4;
inline constexpr int GiftLevelTotal = 5;
inline constexpr int MaxRecipients = 8;
inline constexpr double Endowment = 10.0;
inline constexpr double GiftStep = 2.5;

// Arrays keep the model's bounds: index 0 is unused so that strategy ids run 1..45, groups 1..9
// and so on.
template <class T, int Last>
using OneBased = std::array<T, Last + 1>;

struct StrategyParts {
  int group;
  int variant;
  friend bool operator==(const StrategyParts&, const StrategyParts&) = default;
};

// Splits a strategy id into its group 1..9 and variant 1..5 (id = 5 x (group - 1) + variant).
constexpr StrategyParts GetStrategyId(int id) {
  int group = id / 5 + 1;
  int variant = id % 5;
  if (variant == 0) {
    variant = 5;
    group -= 1;
  }
  return {group, variant};
}

// Agent indices in lists, and counts of agents: 32 bits hold every population size.
using AgentIndex = std::uint32_t;
using AgentTally = std::int32_t;
inline constexpr int MaxAgents = 1000000;

enum class Family { NonCoop, CAlt, IAlt };

constexpr Family FamilyOfGroup(int group) {
  if (group == 1) return Family::NonCoop;
  return group <= 5 ? Family::CAlt : Family::IAlt;
}

// The amount a group sets out to give away per iteration: 0, 2.5, 5.0, 7.5 or 10.0.
constexpr double GiftAmountOfGroup(int group) {
  switch (FamilyOfGroup(group)) {
    case Family::NonCoop:
      return 0.0;
    case Family::CAlt:
      return (group - 1) * GiftStep;
    case Family::IAlt:
      return (group - 5) * GiftStep;
  }
  return 0.0;
}

}  // namespace zantrel
