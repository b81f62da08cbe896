#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "population.hpp"
#include "random.hpp"
#include "reputations/reputations.hpp"
#include "round_end.hpp"
#include "run_observer.hpp"
#include "run_state.hpp"
#include "sampling/sampling_schemes.hpp"
#include "worker_team.hpp"

namespace zantrel {

// One run of the simulation over a population the caller owns, drawing from a source the caller
// owns. Runs share nothing, so any number of them can go on at once.
template <RandomSource Random>
class Run {
 public:
  Run(Population& population, Random& random, RunObserver* observer = nullptr)
      : population_(population), random_(random), observer_(observer) {}

  // Under direct sampling the givers' own sources, and under private reputations the observers',
  // are keyed by the run's seed: the seed of the sequential source where it keeps one, else the
  // one given here.
  void SetGiverSeed(std::uint64_t seed) { giverSeed_ = seed; }

  // How many threads share an iteration under direct sampling (thinning draws every number from
  // the one sequential source, in order, and runs on one). The result does not depend on it. Each
  // thread takes at least `agentsPerThread` agents, so that a small run starts no thread that
  // would cost more than it saves; from `listsFromAgents` agents on even one thread settles from
  // the lists of gifts the threads pass to one another (see DirectSampling).
  static constexpr int MinAgentsPerThread = 20000;
  // Private reputations cost every agent a pass over all the others each iteration, so their
  // threads pay from far fewer agents: they share the views under either sampling, and under
  // direct sampling the giving too.
  static constexpr int MinPrivateAgentsPerThread = 1000;
  void SetThreads(int threads, int agentsPerThread = MinAgentsPerThread,
                  int listsFromAgents = DirectSampling::ListsFromAgents) {
    threads_ = std::max(threads, 1);
    agentsPerThread_ = std::max(agentsPerThread, 1);
    listsFromAgents_ = listsFromAgents;
  }

  // For tests: keep the observers' views even where the settings make reputations public, which
  // then give every run as without them.
  void KeepViewsAlways(bool keep) { keepViews_ = keep; }

  // A complete run: rounds of the set number of iterations until a stop rule holds. The
  // settings must have passed ValidateSettings.
  void Execute(const ModelSettings& settings) {
    BeginRun(settings);
    do {
      BeginRound();
      do {
        BeginIteration();
        GiveAndSettle();
      } while (state_->Iteration < settings.Iterations);
      EndRound(population_, *state_, random_);
      Mutate(population_, *state_, random_);
      ShowRound();
    } while (!state_->Finished);
    ShowFinal();
  }

  // The same run one iteration at a time, for a front end that sets the pace itself (pauses,
  // steps, slows it): after BeginRun, each call plays one iteration and, after a round's last,
  // that round's end, exactly as Execute does. Returns false once the run has ended.
  bool StepIteration(const ModelSettings& settings) {
    RunState& state = *state_;
    if (state.Finished && !inRound_) return false;
    if (!inRound_) {
      BeginRound();
      inRound_ = true;
    }
    BeginIteration();
    GiveAndSettle();
    if (state.Iteration < settings.Iterations) return true;
    EndRound(population_, state, random_);
    Mutate(population_, state, random_);
    ShowRound();
    inRound_ = false;
    if (!state.Finished) return true;
    ShowFinal();
    return false;
  }
  // Within a round: its first iteration has been played and its end has not.
  bool InRound() const { return inRound_; }

  void BeginRun(const ModelSettings& settings) {
    population_.DefaultValues(settings);
    state_ = std::make_unique<RunState>(settings);
    // The scheme's and the reputation's working space, kept from run to run while it fits.
    const bool views = keepViews_ || PrivateReputation::Holds(settings);
    const int perThread =
        views ? std::min(agentsPerThread_, MinPrivateAgentsPerThread) : agentsPerThread_;
    const int threads = std::clamp(settings.Agents / perThread, 1, threads_);
    const std::string_view kind = keepViews_ ? PrivateReputation::Name : std::string_view{};
    const WorkingSpace space{settings.Agents, settings.Draws, threads, listsFromAgents_, views};
    if (!sampling_ || !(space == space_)) {
      sampling_.reset();
      reputation_.reset();
      SamplingSchemes::Make(settings.Draws, sampling_, settings.Agents, threads, listsFromAgents_);
      // A scheme that gives on one thread still shares the views among the threads.
      viewTeam_.reset();
      const bool ownTeam =
          std::visit([](auto& sampling) { return sampling.Team() != nullptr; }, *sampling_);
      if (views && !ownTeam && threads > 1) viewTeam_ = std::make_unique<WorkerTeam>(threads);
      Reputations::Make(settings, reputation_, settings.Agents,
                        SamplingSchemes::EveryPool[settings.Draws.Index], kind);
      space_ = space;
    }
    if constexpr (requires { random_.Seed(); }) giverSeed_ = random_.Seed();
    state_->Round = 0;
    state_->Finished = false;
    state_->SteadyOnce = false;
    inRound_ = false;
    if (observer_) observer_->RunBegun(population_, *state_);
  }

  void BeginRound() {
    RunState& state = *state_;
    ++state.Round;
    state.Iteration = 0;
    std::fill(state.Payoff.begin(), state.Payoff.end(), 0.0);
    std::fill(state.GivenTotal.begin(), state.GivenTotal.end(), 0.0);
    std::visit([](auto& reputation) { reputation.BeginRound(); }, *reputation_);
    if (observer_) observer_->RoundBegun(population_, state);
  }

  void BeginIteration() {
    RunState& state = *state_;
    ++state.Iteration;
    std::visit([&](auto& sampling) { sampling.BeginIteration(state); }, *sampling_);
    if (observer_) observer_->IterationBegun(population_, state);
  }

  // The iteration's gifts, settled, what the agents learn of them, and the report.
  void GiveAndSettle() {
    RunState& state = *state_;
    std::visit(
        [&](auto& sampling, auto& reputation) {
          sampling.GiveAndSettle(population_, state, random_, reputation, giverSeed_);
          reputation.Observe(state, giverSeed_,
                             sampling.Team() != nullptr ? sampling.Team() : viewTeam_.get());
        },
        *sampling_, *reputation_);
    if (observer_) observer_->IterationSettled(population_, state);
  }

  void ShowRound() {
    if (observer_) observer_->RoundShown(population_, *state_);
  }

  void ShowFinal() {
    if (observer_) observer_->RunEnded(population_, *state_);
  }

  const RunState& State() const { return *state_; }
  RunState& State() { return *state_; }

 private:
  Population& population_;
  Random& random_;
  RunObserver* observer_;
  std::unique_ptr<RunState> state_;
  // What the working space was made for.
  struct WorkingSpace {
    int Agents = 0;
    Sampling Draws;
    int Threads = 0;
    int ListsFromAgents = 0;
    bool Views = false;
    friend bool operator==(const WorkingSpace&, const WorkingSpace&) = default;
  };
  WorkingSpace space_;
  std::optional<SamplingSchemes::Any> sampling_;
  std::optional<Reputations::Any> reputation_;
  std::unique_ptr<WorkerTeam> viewTeam_;  // the views' threads where the scheme has none
  std::uint64_t giverSeed_ = 0;
  int threads_ = 1;
  int agentsPerThread_ = MinAgentsPerThread;
  int listsFromAgents_ = DirectSampling::ListsFromAgents;
  bool keepViews_ = false;
  bool inRound_ = false;
};

}  // namespace zantrel
