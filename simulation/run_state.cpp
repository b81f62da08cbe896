/*
 * Sizes a run's per-agent arrays once and works out every iteration's payoff weight in advance.
 */
#include "run_state.hpp"

namespace zantrel {

// Members initialise in declaration order, so Agents must stay declared before the arrays sized
// from it.
RunState::RunState(const ModelSettings& settings)
    : Settings(settings),
      Agents(settings.Agents),
      Payoff(static_cast<std::size_t>(Agents) + 1, 0.0),
      GivenTotal(static_cast<std::size_t>(Agents) + 1, 0.0),
      GiftMatrix(Agents),
      Weight(static_cast<std::size_t>(settings.Iterations) + 1, 0.0),
      MutationChance(settings.MutationRate()),
      Received(static_cast<std::size_t>(Agents) + 1, 0.0),
      Reached(static_cast<std::size_t>(Agents) + 1, 0) {
  for (auto& flags : StandingFlags) flags = FlagRow(static_cast<std::size_t>(Agents) + 1);
  double w = 1.0;
  for (int iteration = 1; iteration <= settings.Iterations; ++iteration) {
    // Stored before scaling: a discount of 0.5 gives 1.0, 0.5, 0.25.
    Weight[iteration] = w;
    w = ExtendedScale(w, settings.Discount);
  }
}

}  // namespace zantrel
