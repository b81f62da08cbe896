#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "strategy.hpp"

namespace zantrel {

// The item texts of the two choices of the program, in the order of their indexes.
inline constexpr std::array<std::string_view, 4> ScenarioNames = {"C_Alt", "5% C_Alts", "C/I_Alt",
                                                                  "5% I_Alt"};
inline constexpr std::array<int, 4> RoundLimitChoices = {50, 100, 300, 500};
inline constexpr int DefaultScenarioIndex = 2;
inline constexpr int DefaultRoundLimitIndex = 0;

// The strategies of the 100 agents and the tallies derived from them.
struct Population {
  OneBased<std::int32_t, AgentCount> AgentStrategy{};
  OneBased<std::uint8_t, StrategyTotal> StrategyCount{};
  OneBased<std::uint8_t, StrategyTotal> PrevStrategyCount{};
  OneBased<std::uint8_t, GroupTotal> GroupCount{};
  OneBased<std::int32_t, GroupTotal> InitialGroupCount{};
  OneBased<std::uint8_t, GiftLevelTotal> GiftLevelCount{};
  std::int32_t ActiveStrategies = 0;
  bool MutationOn = false;
  std::int32_t RoundLimit = 0;

  // Sets up a starting scenario (0..3) and a round limit (index 0..3 of RoundLimitChoices).
  // An index outside 0..3 leaves that part of the set-up as it was.
  void DefaultValues(int scenarioIndex, int roundLimitIndex);

  // Recomputes StrategyCount and GroupCount from AgentStrategy.
  void Recount();

  // Agents per gift amount, both families together: [1] NonCoop, [l] groups l and l + 4.
  void ComputeGiftLevelCount();
};

// Looks up a scenario by its item text or its index written as a number.
std::optional<int> FindScenario(std::string_view nameOrIndex);

}  // namespace zantrel
