#pragma once

#include <array>
#include <utility>

#include "population.hpp"
#include "random.hpp"
#include "run_state.hpp"

namespace zantrel {

inline constexpr int SelectionSize = 5;
inline constexpr double MutationRate = 0.015;

struct RankEntry {
  double Payoff;
  int Agent;
};

// The agents ranked by round payoff, highest first, at positions 1..100. The exchange sort fixes
// the order of equal payoffs, which decides who is paired with whom.
inline OneBased<RankEntry, AgentCount> RankByPayoff(const RunState& state) {
  OneBased<RankEntry, AgentCount> ranking{};
  for (int k = 1; k <= AgentCount; ++k) ranking[k] = {state.Payoff[k], k};
  for (int i = 1; i < AgentCount; ++i) {
    for (int j = i + 1; j <= AgentCount; ++j) {
      if (ranking[j].Payoff > ranking[i].Payoff) std::swap(ranking[i], ranking[j]);
    }
  }
  return ranking;
}

namespace round_end_detail {

// The run of positions around `position` whose payoff equals the payoff there.
struct TieBlock {
  int First;
  int Last;
};

inline TieBlock FindTieBlock(const OneBased<RankEntry, AgentCount>& ranking, int position) {
  const double v = ranking[position].Payoff;
  int first = position;
  while (first > 1 && ranking[first - 1].Payoff == v) --first;
  int last = position;
  while (last < AgentCount && ranking[last + 1].Payoff == v) ++last;
  return {first, last};
}

// Appends distinct agents of the tie block to `list` until it holds five. Draws that hit an
// agent already taken are repeated; at least one number is always drawn.
template <RandomSource Random>
void DrawFromTie(std::array<int, AgentCount + 1>& candidates, int n,
                 std::array<int, SelectionSize>& list, int& size, Random& random) {
  do {
    const int r = random.UniformInt(n) + 1;
    if (candidates[r] != 0) {
      list[size++] = candidates[r];
      candidates[r] = 0;
    }
  } while (size < SelectionSize);
}

}  // namespace round_end_detail

// The five best agents (ties at position 5 broken at random), best first.
template <RandomSource Random>
std::array<int, SelectionSize> SelectTop(const OneBased<RankEntry, AgentCount>& ranking,
                                         Random& random) {
  using namespace round_end_detail;
  const TieBlock block = FindTieBlock(ranking, SelectionSize);
  std::array<int, SelectionSize> top{};
  int size = 0;
  for (int p = 1; p < block.First; ++p) top[size++] = ranking[p].Agent;
  std::array<int, AgentCount + 1> candidates{};
  const int n = block.Last - block.First + 1;
  for (int k = 1; k <= n; ++k) candidates[k] = ranking[block.First + k - 1].Agent;
  DrawFromTie(candidates, n, top, size, random);
  return top;
}

// The five worst agents (ties at position 96 broken at random), worst first.
template <RandomSource Random>
std::array<int, SelectionSize> SelectBottom(const OneBased<RankEntry, AgentCount>& ranking,
                                            Random& random) {
  using namespace round_end_detail;
  const TieBlock block = FindTieBlock(ranking, AgentCount + 1 - SelectionSize);
  std::array<int, SelectionSize> bottom{};
  int size = 0;
  for (int p = AgentCount; p > block.Last; --p) bottom[size++] = ranking[p].Agent;
  std::array<int, AgentCount + 1> candidates{};
  const int n = block.Last - block.First + 1;
  for (int k = 1; k <= n; ++k) candidates[k] = ranking[block.Last - k + 1].Agent;
  DrawFromTie(candidates, n, bottom, size, random);
  return bottom;
}

// Selection and the stop rules at the end of a round.
template <RandomSource Random>
void EndRound(Population& population, RunState& state, Random& random) {
  const auto ranking = RankByPayoff(state);
  const auto top = SelectTop(ranking, random);
  const auto bottom = SelectBottom(ranking, random);

  // Read each donor's id at its turn: an agent in both lists passes on the id it just received.
  for (int k = 0; k < SelectionSize; ++k) {
    population.AgentStrategy[bottom[k]] = population.AgentStrategy[top[k]];
  }

  for (int s = 1; s <= population.ActiveStrategies; ++s) {
    population.PrevStrategyCount[s] = population.StrategyCount[s];
  }
  population.Recount();

  int change = 0;
  for (int s = 1; s <= population.ActiveStrategies; ++s) {
    const int d = population.StrategyCount[s] - population.PrevStrategyCount[s];
    change += d * d;
  }

  // Two round ends in a row without a change in the strategy counts end the run.
  if (change == 0) {
    if (state.SteadyOnce) {
      state.Finished = true;
      state.StopRules |= StopSteady;
    }
    state.SteadyOnce = true;
  } else {
    state.SteadyOnce = false;
  }

  if (state.Round == population.RoundLimit) {
    state.Finished = true;
    state.StopRules |= StopRoundLimit;
  }

  for (int g = 1; g <= GroupTotal; ++g) {
    if (population.GroupCount[g] == AgentCount) {
      state.Finished = true;
      state.StopRules |= StopUniformGroup;
    }
  }

  population.ComputeGiftLevelCount();
  for (int level = 1; level <= GiftLevelTotal; ++level) {
    if (population.GiftLevelCount[level] == AgentCount) {
      state.Finished = true;
      state.StopRules |= StopUniformGift;
    }
  }
}

// Every agent switches to a random other strategy with probability 0.015, unless mutation is
// off or the run is ending.
template <RandomSource Random>
void Mutate(Population& population, const RunState& state, Random& random) {
  if (population.MutationOn && !state.Finished) {
    for (int a = 1; a <= AgentCount; ++a) {
      const double x = random.UniformReal();
      if (x < MutationRate) {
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
