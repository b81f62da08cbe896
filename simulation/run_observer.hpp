#pragma once

#include "population.hpp"
#include "run_state.hpp"

namespace zantrel {

// The run loop's hand-over points. A window draws and updates its counters here; a headless
// runner records rows. The loop itself knows nothing of either.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // After the scenario set-up, before the first round.
  virtual void RunBegun(const Population&, const RunState&) {}
  // Round has been advanced and the payoffs zeroed.
  virtual void RoundBegun(const Population&, const RunState&) {}
  // Iteration has been advanced and the gift matrix cleared.
  virtual void IterationBegun(const Population&, const RunState&) {}
  // The iteration's gifts are settled: GivenTotal, StandingFlags and Payoff hold its results.
  virtual void IterationSettled(const Population&, const RunState&) {}
  // After the round's selection, mutation and recounts.
  virtual void RoundShown(const Population&, const RunState&) {}
  // After the last round.
  virtual void RunEnded(const Population&, const RunState&) {}
};

}  // namespace zantrel
