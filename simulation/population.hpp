#pragma once

#include <cstdint>
#include <vector>

#include "model_settings.hpp"
#include "strategy.hpp"

namespace zantrel {

// The strategies of the agents and the tallies derived from them.
struct Population {
  // AgentStrategy[1..Agents()]; index 0 is unused.
  std::vector<std::int32_t> AgentStrategy = std::vector<std::int32_t>(ScenarioAgentCount + 1, 0);
  OneBased<AgentTally, StrategyTotal> StrategyCount{};
  OneBased<AgentTally, StrategyTotal> PrevStrategyCount{};
  OneBased<AgentTally, GroupTotal> GroupCount{};
  OneBased<std::int32_t, GroupTotal> InitialGroupCount{};
  OneBased<AgentTally, GiftLevelTotal> GiftLevelCount{};
  std::int32_t ActiveStrategies = 0;

  int Agents() const { return static_cast<int>(AgentStrategy.size()) - 1; }

  // Sets up the starting population of the settings: every agent's strategy, the ids in play,
  // the counts and the starting group counts.
  void DefaultValues(const ModelSettings& settings);

  // Recomputes StrategyCount and GroupCount from AgentStrategy.
  void Recount();

  // Agents per gift amount, both families together: [1] NonCoop, [l] groups l and l + 4.
  void ComputeGiftLevelCount();
};

}  // namespace zantrel
