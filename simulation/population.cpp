#include "population.hpp"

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

void Population::DefaultValues(const ModelSettings& settings) {
  const StartPopulation& start = settings.Start;
  AgentStrategy.assign(static_cast<std::size_t>(start.Size()) + 1, 0);
  ActiveStrategies = start.ActiveStrategies();
  switch (start.Scenario) {
    case 0:  // "C_Alt": 60 NonCoop, two agents of every C_Alt id
      FillBlock(*this, FillBlock(*this, 1, 1, 5, 12), 6, 25, 2);
      break;
    case 1:  // "5% C_Alts": 95 NonCoop, one agent of each id of the 10.0 C_Alt group
      FillBlock(*this, FillBlock(*this, 1, 1, 5, 19), 21, 25, 1);
      break;
    case 2:  // "C/I_Alt": 60 NonCoop, one agent of every C_Alt and I_Alt id
      FillBlock(*this, FillBlock(*this, 1, 1, 5, 12), 6, 45, 1);
      break;
    case 3:  // "5% I_Alt": 95 NonCoop, one agent of each id of the 10.0 I_Alt group
      FillBlock(*this, FillBlock(*this, 1, 1, 5, 19), 41, 45, 1);
      break;
    default: {  // an explicit population, a block per id
      int agent = 1;
      for (const StartPopulation::Block& block : start.Blocks) {
        agent = FillBlock(*this, agent, block.Id, block.Id, block.Count);
      }
      break;
    }
  }
  Recount();
  for (int g = 1; g <= GroupTotal; ++g) InitialGroupCount[g] = GroupCount[g];
}

void Population::Recount() {
  StrategyCount.fill(0);
  const int agents = Agents();
  for (int a = 1; a <= agents; ++a) ++StrategyCount[AgentStrategy[a]];
  for (int g = 1; g <= GroupTotal; ++g) {
    int sum = 0;
    for (int s = 5 * g - 4; s <= 5 * g; ++s) sum += StrategyCount[s];
    GroupCount[g] = static_cast<AgentTally>(sum);
  }
}

void Population::ComputeGiftLevelCount() {
  GiftLevelCount[1] = GroupCount[1];
  for (int level = 2; level <= GiftLevelTotal; ++level) {
    GiftLevelCount[level] = static_cast<AgentTally>(GroupCount[level] + GroupCount[level + 4]);
  }
}

}  // namespace zantrel
