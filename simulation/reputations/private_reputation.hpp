#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "counter_random.hpp"
#include "model_settings.hpp"
#include "run_state.hpp"
#include "standing.hpp"
#include "strategy.hpp"
#include "worker_team.hpp"

namespace zantrel {

// Private reputations: every agent keeps its own view of every other agent, formed from the
// giving it happened to observe, and its giving rule reads that view instead of the public totals
// and standing.
//
// A view is the eight judgements an observer holds of another agent, one bit each: bits 0..3 that
// the agent gave at least 2.5, 5.0, 7.5 and 10.0 when last observed (what C_Alt variants 2..5
// test), bits 4..7 that it stands at level 1..4 (what I_Alt variants 2..5 test).
using View = std::uint8_t;
inline constexpr int JudgementTotal = 8;
// What an observer holds of an agent it has not observed in the round: every judgement yes.
inline constexpr View EveryJudgementYes = 0xff;

constexpr View GaveAtLeast(int steps) {  // steps 1..4: at least 2.5 x steps
  return static_cast<View>(1u << (steps - 1));
}
constexpr View StandsAt(int level) {  // level 1..4
  return static_cast<View>(1u << (StandingLevelTotal + level - 1));
}

// The judgement a C_Alt or I_Alt giver of (group, variant) tests of its candidates; 0 for
// variant 1, which considers everyone and tests nothing.
constexpr View JudgementTested(int group, int variant) {
  if (variant == 1 || FamilyOfGroup(group) == Family::NonCoop) return 0;
  return FamilyOfGroup(group) == Family::CAlt ? GaveAtLeast(variant - 1) : StandsAt(variant - 1);
}

// A chance decided by one 32-bit word x of an observer's source: the event happens when
// x < chance x 2^32. The product is exact, and so is the comparison of the whole number x with it.
class WordChance {
 public:
  explicit WordChance(double chance)
      : bound_(static_cast<std::uint64_t>(std::ceil(chance * 0x1p32))) {}
  bool Holds(std::uint32_t word) const { return word < bound_; }

 private:
  std::uint64_t bound_;  // the least whole number at or above chance x 2^32
};

// The views of a run: N x N bytes, a row per observer, reset at the start of every round.
class PrivateViews {
 public:
  explicit PrivateViews(int agents);

  void BeginRound();

  // The views observer `o` holds, [1..N]; its entry of itself is never read.
  const View* Row(int observer) const { return views_.data() + Offset(observer); }
  View At(int observer, int observed) const { return Row(observer)[observed]; }
  void Set(int observer, int observed, View view) { views_[Offset(observer) + observed] = view; }

  // After an iteration's settling: every observer forms its views of the agents it observes,
  // drawing from a source of its own keyed by `seed` (GiverRandom::ForObserver). Observers are
  // split among the team's threads (one thread without a team); the views are the same for any
  // split.
  void Observe(const RunState& state, std::uint64_t seed, WorkerTeam* team);

  // The same for observers first..last-1, each drawing 32-bit words from source(observer)
  // (a type with NextWord()), with the working space of thread `part` of `parts`. `SetTruth` must
  // have run for the iteration first.
  template <class SourceOf>
  void ObserveRange(const RunState& state, int first, int last, SourceOf&& sourceOf, int part = 0,
                    int parts = 1);

  // The judgements an observer forms of an agent before errors, where they are the same for
  // every observer (its totals and the public standing of the iteration): agents first..last-1.
  void SetTruth(const RunState& state, int first, int last);

 private:
  std::size_t Offset(int observer) const {
    return static_cast<std::size_t>(observer) * static_cast<std::size_t>(agents_ + 1);
  }
  View Judge(const RunState& state, const std::uint32_t* reach, int j) const;

  // One thread's working space for the observer at hand.
  struct alignas(64) Scratch {
    std::vector<AgentIndex> Observed;  // the agents it observes this iteration, ascending
    std::vector<View> Wrong;           // the judgements an error turns, by observed agent
    std::vector<std::uint32_t> Reach;  // [1..N]: the levels it holds each agent to have given
  };
  // Working space for `parts` threads, made before they start.
  void MakeScratch(int parts);

  int agents_;
  std::vector<View> views_;  // [observer * (N + 1) + observed]
  std::vector<View> truth_;  // [1..N]
  std::vector<Scratch> scratch_;
};

namespace views_detail {

// A C_Alt judgement of a receiver, as the levels word of ReachedLevels: byte L-1 holds 1 where the
// receiver is judged to have given at least L x 2.5.
constexpr std::array<std::uint32_t, 16> MakeReachOfJudgement() {
  std::array<std::uint32_t, 16> table{};
  for (unsigned bits = 0; bits < 16; ++bits) {
    for (int level = 1; level <= StandingLevelTotal; ++level) {
      if (bits & GaveAtLeast(level)) table[bits] |= 1u << (8 * (level - 1));
    }
  }
  return table;
}
inline constexpr std::array<std::uint32_t, 16> ReachOfJudgement = MakeReachOfJudgement();

}  // namespace views_detail

// What observer `o` judges of an observed agent j in a later iteration, before errors, where
// `reach[k]` is the levels word of what o holds each receiver k to have given: its own total where
// o saw it this iteration (or is k), else o's judgement of it.
inline View PrivateViews::Judge(const RunState& state, const std::uint32_t* reach, int j) const {
  const View truth = truth_[j];
  const std::uint32_t levels = state.Reached[j];
  const auto contribution = static_cast<View>(truth & 0x0fu);
  if (levels == 0) return contribution;  // short of every level: stands nowhere
  const GiftRow& gifts = state.GiftMatrix.Row(j);
  std::uint32_t passing = 0;
  for (int k = 0; k < gifts.Count; ++k) passing += reach[gifts.Receiver[k]];
  View standing = 0;
  for (int level = 1, shift = 0; level <= StandingLevelTotal; ++level, shift += 8) {
    const bool stands =
        (((levels >> shift) & 1u) != 0) &
        (gifts.RunningTotal[(passing >> shift) & 0xffu] >= LaterIterationThreshold[level]);
    standing |= static_cast<View>(stands ? StandsAt(level) : 0);
  }
  return static_cast<View>(contribution | standing);
}

template <class SourceOf>
void PrivateViews::ObserveRange(const RunState& state, int first, int last, SourceOf&& sourceOf,
                                int part, int parts) {
  const double observation = state.Settings.Observation;
  const double error = state.Settings.AssessmentError;
  // A chance of 0 or 1 decides without a draw; with observation 0 nobody observes anything.
  if (observation <= 0.0) return;
  const bool drawSeen = observation < 1.0;
  const bool drawErrors = error > 0.0 && error < 1.0;
  const View alwaysWrong = error >= 1.0 ? EveryJudgementYes : View{0};
  const WordChance seenChance(observation);
  const WordChance wrongChance(error);
  const int agents = agents_;
  MakeScratch(parts);
  Scratch& scratch = scratch_[static_cast<std::size_t>(part)];
  AgentIndex* observed = scratch.Observed.data();
  View* wrong = scratch.Wrong.data();
  std::uint32_t* reach = scratch.Reach.data();
  const std::uint32_t* reached = state.Reached.data();
  for (int o = first; o < last; ++o) {
    auto source = sourceOf(o);
    View* row = views_.data() + Offset(o);
    if (!drawSeen) {
      // Everyone observed: every receiver is seen as it gave, so every judgement but the errors
      // is the public one.
      for (int j = 1; j <= agents; ++j) {
        if (j == o) continue;
        View turned = alwaysWrong;
        if (drawErrors) {
          for (int b = 0; b < JudgementTotal; ++b) {
            turned |= static_cast<View>(wrongChance.Holds(source.NextWord()) << b);
          }
        }
        row[j] = static_cast<View>(truth_[j] ^ turned);
      }
      continue;
    }
    // The agents o observes, in ascending order, and the judgements an error turns of each.
    int count = 0;
    for (int j = 1; j <= agents; ++j) {
      if (j == o) continue;
      if (!seenChance.Holds(source.NextWord())) continue;
      View turned = alwaysWrong;
      if (drawErrors) {
        for (int b = 0; b < JudgementTotal; ++b) {
          turned |= static_cast<View>(wrongChance.Holds(source.NextWord()) << b);
        }
      }
      wrong[count] = turned;
      observed[count++] = static_cast<AgentIndex>(j);
    }
    if (state.Iteration == 1) {
      // Standing by the totals alone, as for everyone.
      for (int k = 0; k < count; ++k)
        row[observed[k]] = static_cast<View>(truth_[observed[k]] ^ wrong[k]);
      continue;
    }
    // What o holds each agent to have given: its judgement, then what it saw this iteration (and
    // what it gave itself, which it knows). The views written below are only those of agents it
    // saw, whose reach is their own, so the judgements read here do not change on the way.
    for (int k = 1; k <= agents; ++k) reach[k] = views_detail::ReachOfJudgement[row[k] & 0x0fu];
    for (int k = 0; k < count; ++k) reach[observed[k]] = reached[observed[k]];
    reach[o] = reached[o];
    for (int k = 0; k < count; ++k) {
      const int j = static_cast<int>(observed[k]);
      row[j] = static_cast<View>(Judge(state, reach, j) ^ wrong[k]);
    }
  }
}

// Room for one giver's own candidates and the removals that thin them.
struct alignas(64) OwnCandidateList {
  std::vector<AgentIndex> Candidates;
  std::vector<int> Removals;
};

// Private reputations: each giver considers the others that its own views pass, a list of its
// own, and after every iteration the observers form their views (see PrivateViews).
class PrivateReputation {
 public:
  static constexpr std::string_view Name = "private";
  static bool Holds(const ModelSettings& settings) { return settings.PrivateReputations(); }

  PrivateReputation(int agents, bool /*everyPool: no shared lists*/)
      : Views(agents), agents_(agents) {}

  void BeginRound() { Views.BeginRound(); }
  // Views formed after a round's last iteration would never be read: the next round starts
  // afresh.
  void Observe(const RunState& state, std::uint64_t seed, WorkerTeam* team) {
    if (state.Iteration < state.Settings.Iterations) Views.Observe(state, seed, team);
  }

  // The others giver `agent` of (group, variant) considers in a later iteration, in ascending
  // order: those whose judgement its strategy tests is yes in its own views, or every other agent
  // for variant 1. Written into `list`, which holds N entries; returns their number.
  int OwnCandidates(int agent, int group, int variant, AgentIndex* list) const {
    const View tested = JudgementTested(group, variant);
    const View* row = Views.Row(agent);
    int count = 0;
    for (int j = 1; j <= agents_; ++j) {
      list[count] = static_cast<AgentIndex>(j);
      count += static_cast<int>((j != agent) & (tested == 0 || (row[j] & tested) != 0));
    }
    return count;
  }

  // Room for the lists of `parts` threads, made before they start; a thread's own.
  void MakeLists(int parts) {
    if (lists_.size() == static_cast<std::size_t>(parts)) return;
    lists_.resize(static_cast<std::size_t>(parts));
    for (OwnCandidateList& list : lists_) {
      list.Candidates.assign(static_cast<std::size_t>(agents_), 0);
      list.Removals.assign(static_cast<std::size_t>(agents_), 0);
    }
  }
  OwnCandidateList& ListOf(int part) { return lists_[static_cast<std::size_t>(part)]; }

  PrivateViews Views;

 private:
  int agents_;
  std::vector<OwnCandidateList> lists_;
};

}  // namespace zantrel
