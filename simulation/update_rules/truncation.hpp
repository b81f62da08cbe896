#pragma once

#include <vector>

#include "exchange_ranking.hpp"
#include "update_rules/update_rule.hpp"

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

namespace truncation_detail {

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

}  // namespace truncation_detail

// The `size` best agents (ties at position `size` broken at random), best first.
template <RandomSource Random>
std::vector<int> SelectTop(const std::vector<RankEntry>& ranking, int size, Random& random) {
  using namespace truncation_detail;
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
  using namespace truncation_detail;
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

// The model's own rule: the `selection` worst agents take the strategies of the `selection`
// best, the ties at either edge broken at random.
struct TruncationRule {
  static constexpr std::string_view Name = "truncation";
  static constexpr std::string_view Description =
      "the selection worst agents take the strategies of the selection best (the model as "
      "designed)";

  template <RandomSource Random>
  static void Apply(Population& population, const RunState& state, Random& random) {
    const int selection = state.Settings.Selection;
    const auto ranking = RankByPayoff(state);
    const auto top = SelectTop(ranking, selection, random);
    const auto bottom = SelectBottom(ranking, selection, random);

    // Read each donor's id at its turn: an agent in both lists passes on the id it just received.
    for (int k = 0; k < selection; ++k) {
      population.AgentStrategy[bottom[k]] = population.AgentStrategy[top[k]];
    }
  }

  // With selection=1 a round is one event: the best agent, uniform among those tied for the
  // highest payoff, hands its strategy to the worst, uniform among those tied for the lowest,
  // the two drawn apart (they are the same agent only when all payoffs are equal, and then
  // nothing changes). More than one replacement a round is not a single step.
  static StepChances Chances(const TwoStrategyRound& round, const ModelSettings&) {
    const int agents = round.Agents();
    double highest = round.Payoff[1];
    double lowest = round.Payoff[1];
    for (int a = 2; a <= agents; ++a) {
      highest = std::max(highest, round.Payoff[a]);
      lowest = std::min(lowest, round.Payoff[a]);
    }
    int best = 0, bestMutants = 0, worst = 0, worstMutants = 0;
    for (int a = 1; a <= agents; ++a) {
      const bool mutant = round.Strategy[a] == round.Mutant;
      if (round.Payoff[a] == highest) {
        ++best;
        bestMutants += mutant;
      }
      if (round.Payoff[a] == lowest) {
        ++worst;
        worstMutants += mutant;
      }
    }
    const double bestMutant = ExtendedDivide(bestMutants, best);
    const double worstMutant = ExtendedDivide(worstMutants, worst);
    return {ExtendedMultiply(bestMutant, ExtendedDivide(worst - worstMutants, worst)),
            ExtendedMultiply(ExtendedDivide(best - bestMutants, best), worstMutant)};
  }
};

}  // namespace zantrel
