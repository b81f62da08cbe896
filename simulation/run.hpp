#pragma once

#include <algorithm>
#include <memory>

#include "direct_giving.hpp"
#include "giving.hpp"
#include "population.hpp"
#include "random.hpp"
#include "reputations/private_reputation.hpp"
#include "round_end.hpp"
#include "run_observer.hpp"
#include "run_state.hpp"
#include "settling.hpp"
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
  // would cost more than it saves. Threads pass their gifts to one another in lists; from
  // `listsFromAgents` agents on one thread settles from such lists too, rather than from the rows
  // of the gift matrix (128 bytes an agent), which then outgrow the caches: measured 4 % slower
  // at 10,000 agents, as fast at 100,000 and 10 % faster at 300,000.
  static constexpr int MinAgentsPerThread = 20000;
  static constexpr int ListsFromAgents = 150000;
  void SetThreads(int threads, int agentsPerThread = MinAgentsPerThread,
                  int listsFromAgents = ListsFromAgents) {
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
    const bool direct = settings.Draws == Sampling::Direct;
    if (!giving_ || givingAgents_ != settings.Agents || givingDirect_ != direct) {
      giving_.reset();
      giving_ = std::make_unique<giving_detail::GivingContext>(settings.Agents, !direct);
      givingAgents_ = settings.Agents;
      givingDirect_ = direct;
    }
    team_.reset();
    const bool views = keepViews_ || settings.PrivateReputations();
    if (direct || views) {
      if constexpr (requires { random_.Seed(); }) giverSeed_ = random_.Seed();
    }
    if (direct) {
      const int threads = std::clamp(settings.Agents / agentsPerThread_, 1, threads_);
      team_ = std::make_unique<WorkerTeam>(threads);
    }
    if (views) {
      if (!views_ || viewsAgents_ != settings.Agents) {
        views_.reset();
        views_ = std::make_unique<PrivateViews>(settings.Agents);
        viewsAgents_ = settings.Agents;
      }
      giving_->Views = views_.get();
    } else {
      giving_->Views = nullptr;
    }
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
    if (giving_->Views != nullptr) views_->BeginRound();
    if (observer_) observer_->RoundBegun(population_, state);
  }

  void BeginIteration() {
    RunState& state = *state_;
    ++state.Iteration;
    // Direct sampling clears each row where its giver writes it, on the giver's thread.
    if (!team_) state.GiftMatrix.Clear();
    if (observer_) observer_->IterationBegun(population_, state);
  }

  // The iteration's gifts, settled and reported.
  void GiveAndSettle() {
    if (team_) {
      if (team_->Size() == 1 && state_->Agents < listsFromAgents_) {
        GiveAllDirect(population_, *state_, giverSeed_, *giving_, *team_);
        SettleIteration(*state_);
      } else {
        GiveAllDirect(population_, *state_, giverSeed_, *giving_, *team_, &settling_);
        settling_.SettleReceivers(*state_, *team_);
      }
    } else {
      GiveAll(population_, *state_, random_, *giving_);
      SettleIteration(*state_);
    }
    // Views formed after a round's last iteration would never be read: the next round starts
    // afresh.
    if (giving_->Views != nullptr && state_->Iteration < state_->Settings.Iterations) {
      views_->Observe(*state_, giverSeed_, team_.get());
    }
    if (observer_) observer_->IterationSettled(population_, *state_);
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
  std::unique_ptr<giving_detail::GivingContext> giving_;  // working space, kept between runs
  int givingAgents_ = 0;
  bool givingDirect_ = false;
  std::uint64_t giverSeed_ = 0;
  int threads_ = 1;
  int agentsPerThread_ = MinAgentsPerThread;
  int listsFromAgents_ = ListsFromAgents;
  std::unique_ptr<WorkerTeam> team_;     // direct sampling only
  std::unique_ptr<PrivateViews> views_;  // private reputations only, kept between runs
  int viewsAgents_ = 0;
  bool keepViews_ = false;
  SharedSettling settling_;  // working space of the shared settling
  bool inRound_ = false;
};

}  // namespace zantrel
