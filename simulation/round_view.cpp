/*
 * Gathers a round across three observer calls: RoundBegun resets the buffers, IterationSettled
 * adds to them, and RoundShown hands the listener a view onto them and onto the live population
 * and state.
 */
#include "round_view.hpp"

#include <algorithm>

namespace zantrel {

void RoundRecorder::RoundBegun(const Population& population, const RunState& state) {
  const auto size = static_cast<std::size_t>(state.Agents) + 1;
  // A copy, because selection and mutation can change AgentStrategy before RoundShown.
  played_.assign(population.AgentStrategy.begin(), population.AgentStrategy.end());
  given_.assign(size, 0.0);
  standing_.assign(size, 0);
}

void RoundRecorder::IterationSettled(const Population&, const RunState& state) {
  const double* given = state.GivenTotal.data();
  // Each settling overwrites GivenTotal, so the round's sum has to be built up here.
  for (int a = 1; a <= state.Agents; ++a) given_[a] += given[a];
}

void RoundRecorder::RoundShown(const Population& population, const RunState& state) {
  for (int a = 1; a <= state.Agents; ++a) {
    // Standing is nested, so counting flags gives the highest level: flags at 1 and 2 give 2.
    int levels = 0;
    for (int level = 1; level <= StandingLevelTotal; ++level) {
      levels += state.StandingFlags[level][a] ? 1 : 0;
    }
    standing_[a] = static_cast<std::int8_t>(levels);
  }
  RoundView view;
  view.Round = state.Round;
  view.Agents = state.Agents;
  view.Iterations = state.Settings.Iterations;
  view.PlayedStrategy = played_;
  view.Strategy = population.AgentStrategy;
  view.Payoff = state.Payoff;
  view.Given = given_;
  view.StandingLevel = standing_;
  view.StrategyCount = &population.StrategyCount;
  view.GroupCount = &population.GroupCount;
  listener_(view);
}

}  // namespace zantrel
