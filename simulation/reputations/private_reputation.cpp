/*
 * Keeps every observer's judgements of the others through a round. They start as all yes, and
 * after an iteration the judgements common to all observers are computed first, then each observer
 * overwrites its row for the agents it observed, drawing errors from its own source.
 */
#include "reputations/private_reputation.hpp"

#include <algorithm>

namespace zantrel {

PrivateViews::PrivateViews(int agents)
    : agents_(agents),
      views_(static_cast<std::size_t>(agents + 1) * static_cast<std::size_t>(agents + 1),
             EveryJudgementYes),
      truth_(static_cast<std::size_t>(agents) + 1, 0) {}

void PrivateViews::BeginRound() {
  std::fill(views_.begin(), views_.end(), EveryJudgementYes);
}

void PrivateViews::MakeScratch(int parts) {
  // ObserveRange calls this again inside each thread; with the size already right it returns here,
  // so no thread resizes shared storage.
  if (scratch_.size() == static_cast<std::size_t>(parts)) return;
  scratch_.resize(static_cast<std::size_t>(parts));
  for (Scratch& scratch : scratch_) {
    scratch.Observed.assign(static_cast<std::size_t>(agents_), 0);
    scratch.Wrong.assign(static_cast<std::size_t>(agents_), 0);
    scratch.Reach.assign(static_cast<std::size_t>(agents_) + 1, 0);
  }
}

void PrivateViews::SetTruth(const RunState& state, int first, int last) {
  for (int j = first; j < last; ++j) {
    const double total = state.GivenTotal[j];
    View truth = 0;
    for (int steps = 1; steps <= StandingLevelTotal; ++steps) {
      // A total of 5.0 passes steps 1 and 2, setting bits 0 and 1.
      if (total >= steps * GiftStep) truth |= GaveAtLeast(steps);
      if (state.StandingFlags[steps][j]) truth |= StandsAt(steps);
    }
    truth_[j] = truth;
  }
}

void PrivateViews::Observe(const RunState& state, std::uint64_t seed, WorkerTeam* team) {
  const auto sourceOf = [&](int observer) {
    return GiverRandom::ForObserver(seed, state.Round, state.Iteration, observer);
  };
  if (team == nullptr || team->Size() == 1) {
    SetTruth(state, 1, agents_ + 1);
    ObserveRange(state, 1, agents_ + 1, sourceOf);
    return;
  }
  MakeScratch(team->Size());
  team->Split([&](int part) {
    const auto [first, last] = team->Range(part, 1, agents_ + 1);
    SetTruth(state, first, last);
  });
  // A second split, because each observer may read the truth of any agent, including those another
  // part computed.
  team->Split([&](int part) {
    const auto [first, last] = team->Range(part, 1, agents_ + 1);
    ObserveRange(state, first, last, sourceOf, part, team->Size());
  });
}

}  // namespace zantrel
