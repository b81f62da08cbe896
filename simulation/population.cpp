#include "population.hpp"

#include <charconv>

namespace zantrel {

namespace {

// Agents from `firstAgent` on take the ids first..last in turn, `perId` agents each.
int FillBlock(Population& population, int firstAgent, int firstId, int lastId, int perId) {
  int agent = firstAgent;
  for (int id = firstId; id <= lastId; ++id) {
    for (int k = 0; k < perId; ++k) population.AgentStrategy[agent++] = id;
  }
  return agent;
}

}  // namespace

void Population::DefaultValues(int scenarioIndex, int roundLimitIndex) {
  if (roundLimitIndex >= 0 && roundLimitIndex < static_cast<int>(RoundLimitChoices.size())) {
    RoundLimit = RoundLimitChoices[roundLimitIndex];
  }
  switch (scenarioIndex) {
    case 0:  // "C_Alt": 60 NonCoop, two agents of every C_Alt id
      MutationOn = true;
      ActiveStrategies = 25;
      FillBlock(*this, FillBlock(*this, 1, 1, 5, 12), 6, 25, 2);
      break;
    case 1:  // "5% C_Alts": 95 NonCoop, one agent of each id of the 10.0 C_Alt group
      MutationOn = false;
      ActiveStrategies = 25;
      FillBlock(*this, FillBlock(*this, 1, 1, 5, 19), 21, 25, 1);
      break;
    case 2:  // "C/I_Alt": 60 NonCoop, one agent of every C_Alt and I_Alt id
      MutationOn = true;
      ActiveStrategies = 45;
      FillBlock(*this, FillBlock(*this, 1, 1, 5, 12), 6, 45, 1);
      break;
    case 3:  // "5% I_Alt": 95 NonCoop, one agent of each id of the 10.0 I_Alt group
      MutationOn = false;
      ActiveStrategies = 45;
      FillBlock(*this, FillBlock(*this, 1, 1, 5, 19), 41, 45, 1);
      break;
    default:
      break;
  }
  Recount();
  for (int g = 1; g <= GroupTotal; ++g) InitialGroupCount[g] = GroupCount[g];
}

void Population::Recount() {
  StrategyCount.fill(0);
  for (int a = 1; a <= AgentCount; ++a) ++StrategyCount[AgentStrategy[a]];
  for (int g = 1; g <= GroupTotal; ++g) {
    int sum = 0;
    for (int s = 5 * g - 4; s <= 5 * g; ++s) sum += StrategyCount[s];
    GroupCount[g] = static_cast<std::uint8_t>(sum);
  }
}

void Population::ComputeGiftLevelCount() {
  GiftLevelCount[1] = GroupCount[1];
  for (int level = 2; level <= GiftLevelTotal; ++level) {
    GiftLevelCount[level] = static_cast<std::uint8_t>(GroupCount[level] + GroupCount[level + 4]);
  }
}

std::optional<int> FindScenario(std::string_view nameOrIndex) {
  for (int i = 0; i < static_cast<int>(ScenarioNames.size()); ++i) {
    if (ScenarioNames[i] == nameOrIndex) return i;
  }
  int index = -1;
  const char* end = nameOrIndex.data() + nameOrIndex.size();
  auto [ptr, error] = std::from_chars(nameOrIndex.data(), end, index);
  if (error == std::errc{} && ptr == end && index >= 0 &&
      index < static_cast<int>(ScenarioNames.size())) {
    return index;
  }
  return std::nullopt;
}

}  // namespace zantrel
