#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "exchange_ranking.hpp"
#include "extended.hpp"
#include "population.hpp"
#include "random.hpp"
#include "run_state.hpp"

namespace zantrel {

// The agents ranked by round payoff, highest first, at positions 1..N. The exchange sort fixes
// the order of equal payoffs, which decides who is paired with whom; above a thousand agents the
// same order is found in N log N steps rather than N^2.
inline std::vector<RankEntry> RankByPayoff(const RunState& state) {
  const int agents = state.Agents;
  std::vector<RankEntry> ranking(static_cast<std::size_t>(agents) + 1);
  for (int k = 1; k <= agents; ++k) ranking[k] = {state.Payoff[k], k};
  if (agents <= 1000) {
    ExchangeSort(ranking);
  } else {
    ExchangeRanking().Sort(ranking);
  }
  return ranking;
}

namespace round_end_detail {

// The run of positions around `position` whose payoff equals the payoff there.
struct TieBlock {
  int First;
  int Last;
};

inline TieBlock FindTieBlock(const std::vector<RankEntry>& ranking, int position) {
  const int agents = static_cast<int>(ranking.size()) - 1;
  const double v = ranking[position].Payoff;
  int first = position;
  while (first > 1 && ranking[first - 1].Payoff == v) --first;
  int last = position;
  while (last < agents && ranking[last + 1].Payoff == v) ++last;
  return {first, last};
}

// Appends distinct agents of the tie block candidates[1..n] to `list` until it holds `size`
// agents. Draws that hit an agent already taken are repeated; at least one number is always
// drawn.
template <RandomSource Random>
void DrawFromTie(std::vector<int>& candidates, int n, std::vector<int>& list, int size,
                 Random& random) {
  do {
    const int r = random.UniformInt(n) + 1;
    if (candidates[r] != 0) {
      list.push_back(candidates[r]);
      candidates[r] = 0;
    }
  } while (static_cast<int>(list.size()) < size);
}

}  // namespace round_end_detail

// The `size` best agents (ties at position `size` broken at random), best first.
template <RandomSource Random>
std::vector<int> SelectTop(const std::vector<RankEntry>& ranking, int size, Random& random) {
  using namespace round_end_detail;
  const TieBlock block = FindTieBlock(ranking, size);
  std::vector<int> top;
  top.reserve(static_cast<std::size_t>(size));
  for (int p = 1; p < block.First; ++p) top.push_back(ranking[p].Agent);
  const int n = block.Last - block.First + 1;
  std::vector<int> candidates(static_cast<std::size_t>(n) + 1);
  for (int k = 1; k <= n; ++k) candidates[k] = ranking[block.First + k - 1].Agent;
  DrawFromTie(candidates, n, top, size, random);
  return top;
}

// The `size` worst agents (ties at position N - size + 1 broken at random), worst first.
template <RandomSource Random>
std::vector<int> SelectBottom(const std::vector<RankEntry>& ranking, int size, Random& random) {
  using namespace round_end_detail;
  const int agents = static_cast<int>(ranking.size()) - 1;
  const TieBlock block = FindTieBlock(ranking, agents + 1 - size);
  std::vector<int> bottom;
  bottom.reserve(static_cast<std::size_t>(size));
  for (int p = agents; p > block.Last; --p) bottom.push_back(ranking[p].Agent);
  const int n = block.Last - block.First + 1;
  std::vector<int> candidates(static_cast<std::size_t>(n) + 1);
  for (int k = 1; k <= n; ++k) candidates[k] = ranking[block.Last - k + 1].Agent;
  DrawFromTie(candidates, n, bottom, size, random);
  return bottom;
}

// Truncation: the `selection` worst agents take the strategies of the `selection` best.
template <RandomSource Random>
void ReplaceWorstByBest(Population& population, const RunState& state, Random& random) {
  const int selection = state.Settings.Selection;
  const auto ranking = RankByPayoff(state);
  const auto top = SelectTop(ranking, selection, random);
  const auto bottom = SelectBottom(ranking, selection, random);

  // Read each donor's id at its turn: an agent in both lists passes on the id it just received.
  for (int k = 0; k < selection; ++k) {
    population.AgentStrategy[bottom[k]] = population.AgentStrategy[top[k]];
  }
}

// A uniform agent other than `agent`: one of the N - 1 others, shifted past `agent`.
template <RandomSource Random>
int DrawOtherAgent(int agents, int agent, Random& random) {
  const int other = random.UniformInt(agents - 1) + 1;
  return other >= agent ? other + 1 : other;
}

// Proportional imitation: every agent looks at one random other and, when that one earned more,
// copies its strategy with a chance of the payoff difference over the payoff range. All copy at
// once, from the strategies the round ended with.
template <RandomSource Random>
void ImitateBetterPartners(Population& population, const RunState& state, Random& random) {
  const int agents = state.Agents;
  const double* payoff = state.Payoff.data();
  double highest = payoff[1];
  double lowest = payoff[1];
  for (int a = 2; a <= agents; ++a) {
    highest = std::max(highest, payoff[a]);
    lowest = std::min(lowest, payoff[a]);
  }
  // A partner that earned more makes highest > lowest, and the difference of two different
  // doubles never rounds to 0, so the quotient is always defined.
  const double range = ExtendedSubtract(highest, lowest);
  const std::vector<std::int32_t> before = population.AgentStrategy;
  for (int a = 1; a <= agents; ++a) {
    const int partner = DrawOtherAgent(agents, a, random);
    if (payoff[partner] > payoff[a]) {
      const double x = random.UniformReal();
      if (x < ExtendedDivide(ExtendedSubtract(payoff[partner], payoff[a]), range)) {
        population.AgentStrategy[a] = before[partner];
      }
    }
  }
}

// Moran death-birth: `selection` times, a uniform agent dies and takes the strategy of another
// chosen in proportion to payoff (uniformly when all others earned 0), as strategies stand then.
template <RandomSource Random>
void ReplaceByMoranEvents(Population& population, const RunState& state, Random& random) {
  const int agents = state.Agents;
  const double* payoff = state.Payoff.data();
  for (int event = 0; event < state.Settings.Selection; ++event) {
    const int dies = random.UniformInt(agents) + 1;
    double sum = 0.0;
    for (int c = 1; c <= agents; ++c) {
      if (c != dies) sum = ExtendedAdd(sum, payoff[c]);
    }
    int parent = 0;
    if (sum > 0.0) {
      const double target = ExtendedMultiply(random.UniformReal(), sum);
      // When rounding keeps every running sum at or below the target, the last other agent.
      parent = dies == agents ? agents - 1 : agents;
      double running = 0.0;
      for (int c = 1; c <= agents; ++c) {
        if (c == dies) continue;
        running = ExtendedAdd(running, payoff[c]);
        if (running > target) {
          parent = c;
          break;
        }
      }
    } else {
      parent = DrawOtherAgent(agents, dies, random);
    }
    population.AgentStrategy[dies] = population.AgentStrategy[parent];
  }
}

// Selection by the run's update rule, then the recounts and the stop rules, at the end of a round.
template <RandomSource Random>
void EndRound(Population& population, RunState& state, Random& random) {
  const ModelSettings& settings = state.Settings;
  const int agents = state.Agents;
  switch (settings.Update) {
    case UpdateRule::Truncation:
      ReplaceWorstByBest(population, state, random);
      break;
    case UpdateRule::Imitation:
      ImitateBetterPartners(population, state, random);
      break;
    case UpdateRule::Moran:
      ReplaceByMoranEvents(population, state, random);
      break;
  }

  for (int s = 1; s <= population.ActiveStrategies; ++s) {
    population.PrevStrategyCount[s] = population.StrategyCount[s];
  }
  population.Recount();

  long long change = 0;
  for (int s = 1; s <= population.ActiveStrategies; ++s) {
    const long long d = population.StrategyCount[s] - population.PrevStrategyCount[s];
    change += d * d;
  }

  // Two round ends in a row without a change in the strategy counts end the run.
  const unsigned rules = settings.StopRules;
  if (change == 0) {
    if (state.SteadyOnce && (rules & StopSteady)) {
      state.Finished = true;
      state.StopRules |= StopSteady;
    }
    state.SteadyOnce = true;
  } else {
    state.SteadyOnce = false;
  }

  if (state.Round == settings.RoundLimit) {
    state.Finished = true;
    state.StopRules |= StopRoundLimit;
  }

  if (rules & StopUniformGroup) {
    for (int g = 1; g <= GroupTotal; ++g) {
      if (population.GroupCount[g] == agents) {
        state.Finished = true;
        state.StopRules |= StopUniformGroup;
      }
    }
  }

  population.ComputeGiftLevelCount();
  if (rules & StopUniformGift) {
    for (int level = 1; level <= GiftLevelTotal; ++level) {
      if (population.GiftLevelCount[level] == agents) {
        state.Finished = true;
        state.StopRules |= StopUniformGift;
      }
    }
  }

  if (rules & StopUniformStrategy) {
    for (int s = 1; s <= population.ActiveStrategies; ++s) {
      if (population.StrategyCount[s] == agents) {
        state.Finished = true;
        state.StopRules |= StopUniformStrategy;
      }
    }
  }
}

// Every agent switches to a random other strategy with the run's mutation chance, unless that
// is 0 or the run is ending.
template <RandomSource Random>
void Mutate(Population& population, const RunState& state, Random& random) {
  const double chance = state.MutationChance;
  if (chance > 0.0 && !state.Finished) {
    for (int a = 1; a <= state.Agents; ++a) {
      const double x = random.UniformReal();
      if (x < chance) {
        int r = 0;
        do {
          r = random.UniformInt(population.ActiveStrategies) + 1;
        } while (r == population.AgentStrategy[a]);
        population.AgentStrategy[a] = r;
      }
    }
  }
  population.Recount();
}

}  // namespace zantrel
