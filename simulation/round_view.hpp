#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "population.hpp"
#include "run_observer.hpp"
#include "run_state.hpp"

namespace zantrel {

// What one round did, read at its end. Arrays are indexed by agent 1..Agents (index 0 unused,
// like the model's own) and are valid only during the call that hands the view out.
struct RoundView {
  int Round = 0;
  int Agents = 0;
  int Iterations = 0;
  // The strategy each agent played the round with, and the one it holds after the round's
  // selection and mutation.
  std::span<const std::int32_t> PlayedStrategy;
  std::span<const std::int32_t> Strategy;
  // The round payoff, earned with PlayedStrategy.
  std::span<const double> Payoff;
  // What each agent gave away over all iterations of the round (GivenTotal summed in order).
  std::span<const double> Given;
  // The levels 0..4 at which each agent stands after the round's last iteration. Standing is
  // nested (an agent standing at a level stands at every lower one), so this is its highest.
  std::span<const std::int8_t> StandingLevel;
  // The counts after selection and mutation, as the run's rows show them.
  const OneBased<AgentTally, StrategyTotal>* StrategyCount = nullptr;
  const OneBased<AgentTally, GroupTotal>* GroupCount = nullptr;
};

// An observer that assembles a RoundView at every round end and hands it to `listener`. It copies
// the strategies at each round's start and adds up the gifts after each iteration; a run without
// it does none of this.
class RoundRecorder : public RunObserver {
 public:
  using Listener = std::function<void(const RoundView&)>;
  explicit RoundRecorder(Listener listener) : listener_(std::move(listener)) {}

  void RoundBegun(const Population& population, const RunState& state) override;
  void IterationSettled(const Population& population, const RunState& state) override;
  void RoundShown(const Population& population, const RunState& state) override;

 private:
  Listener listener_;
  std::vector<std::int32_t> played_;
  std::vector<double> given_;
  std::vector<std::int8_t> standing_;
};

}  // namespace zantrel
