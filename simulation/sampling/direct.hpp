#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "counter_random.hpp"
#include "giving.hpp"
#include "reputations/public_reputation.hpp"
#include "settling.hpp"
#include "worker_team.hpp"

namespace zantrel {

namespace giving_detail {

// Floyd's algorithm: a uniformly random set of eight of the positions 0..n-1 (n >= 8), drawn
// with eight integers, over the ranges n - 7, n - 6, ..., n in this order: for j = n - 8 .. n - 1,
// t := a uniform integer in 0..j; t joins the set, or j when t is in it already. Written into
// `chosen` in ascending order.
template <class Random>
void DrawEightOf(Random& random, int n, std::array<int, MaxRecipients>& chosen) {
  int count = 0;
  for (int j = n - MaxRecipients; j < n; ++j) {
    const int t = random.UniformInt(j + 1);
    bool taken = false;
    for (int k = 0; k < count; ++k) taken |= (chosen[k] == t);
    // The new member goes in at its place, so that the set stays sorted.
    const int member = taken ? j : t;
    int k = count++;
    for (; k > 0 && chosen[k - 1] > member; --k) chosen[k] = chosen[k - 1];
    chosen[k] = member;
  }
}

// One C_Alt or I_Alt giver under direct sampling, from its own source. The opening draw is eight
// of the N - 1 others (`pool` null), as is a later one among everyone; later, eight of the
// candidates when there are more, else all of them.
// Recipients are in ascending order, and execution errors are drawn after the recipients, one
// real per recipient, first to last.
// `candidates` are `size` agents in ascending order, the giver at position `giverAt` among them
// (`size` when it is not one of them); null for every agent.
template <bool Errors>
void GiveDirect(RunState& state, std::uint64_t seed, int agent, int steps,
                const AgentIndex* candidates, int size, int giverAt) {
  const SharesByCount& shares = Shares[steps];
  GiverRandom random(seed, state.Round, state.Iteration, agent);
  std::array<AgentIndex, MaxRecipients> recipients{};
  std::array<int, MaxRecipients> chosen{};
  int count = MaxRecipients;
  if (candidates == nullptr) {
    // The others in ascending order: agents 1..agent-1, then agent+1..N. Eight others (nine
    // agents) are all taken, without a draw.
    if (state.Agents - 1 > MaxRecipients) {
      DrawEightOf(random, state.Agents - 1, chosen);
    } else {
      for (int k = 0; k < MaxRecipients; ++k) chosen[k] = k;
    }
    for (int k = 0; k < MaxRecipients; ++k) {
      const int p = chosen[k] + 1;
      recipients[k] = static_cast<AgentIndex>(p < agent ? p : p + 1);
    }
  } else {
    count = size - (giverAt < size ? 1 : 0);
    if (count > MaxRecipients) {
      DrawEightOf(random, count, chosen);
      count = MaxRecipients;
    } else {
      for (int k = 0; k < count; ++k) chosen[k] = k;
    }
    for (int k = 0; k < count; ++k) {
      const int p = chosen[k];
      recipients[k] = candidates[p < giverAt ? p : p + 1];
    }
  }
  std::uint32_t failed = 0;
  if constexpr (Errors) failed = DrawFailures(random, count, state.Settings.Error);
  WriteGifts<Errors>(state.GiftMatrix.Row(agent), recipients.data(), shares[count], failed);
}

// The givers first..last-1; with a `settling` writer, each settles its own gifts as soon as its
// row is written, while the row is still at hand.
// The givers first..last-1; with a `settling` writer, each settles its own gifts as soon as its
// row is written, while the row is still at hand. A giver's candidates are those of its
// strategy's shared list (public reputations, built for the iteration), or its own, listed in
// `own` (private ones).
template <bool Errors, class Reputation>
void GiveDirectRange(const Population& population, RunState& state, std::uint64_t seed,
                     const Reputation& reputation, int first, int last,
                     SharedSettling::Writer* settling, AgentIndex* own) {
  const bool later = state.Iteration > 1;
  for (int a = first; a < last; ++a) {
    const int id = population.AgentStrategy[a];
    if (later && id >= 1 && id <= 5) {
      // A NonCoop agent's row, its total and its levels are those of the round's first
      // iteration, whose rows are all written: only what it keeps is settled again.
      if (settling != nullptr) settling->Keep(a, Endowment);
      continue;
    }
    // The row as BeginIteration leaves it under thinning: nothing given, nothing kept.
    GiftRow& row = state.GiftMatrix.Row(a);
    row.Count = 0;
    row.Kept = 0.0;
    row.Reached = 0;
    if (id >= 1 && id <= 5) {
      GiveNone(state, a);
    } else if (id >= 6 && id <= 45) {
      const auto [group, variant] = GetStrategyId(id);
      const int steps = id <= 25 ? group - 1 : group - 5;
      // A strategy that considers everyone draws among the others as the opening draw does,
      // without looking them up in a list of all agents.
      const bool everyone =
          state.Iteration == 1 || CandidatePools::ConsidersEveryone(group, variant);
      if (everyone) {
        GiveDirect<Errors>(state, seed, a, steps, nullptr, 0, 0);
      } else if constexpr (requires { reputation.Pools; }) {
        const CandidatePool& pool = reputation.Pools.Built(group, variant);
        const int giverAt =
            pool.PositionOf[a] == CandidatePool::Absent ? pool.Size : pool.PositionOf[a];
        GiveDirect<Errors>(state, seed, a, steps, pool.Agent.data(), pool.Size, giverAt);
      } else {
        const int size = reputation.OwnCandidates(a, group, variant, own);
        GiveDirect<Errors>(state, seed, a, steps, own, size, size);
      }
    }
    // Any other id gives and keeps nothing: its row stays all zero.
    if (settling != nullptr) settling->Settle(state, a);
  }
}

// Consecutive ranges of the agents 1..N, one a part, of about equal weight, where a C_Alt or
// I_Alt giver weighs `giver` and any other agent `other`: part k starts at the agent that comes
// after k / parts of the whole weight.
inline void SplitByWeight(const Population& population, int agents, int parts, int giver, int other,
                          std::vector<int>& bounds) {
  bounds.assign(static_cast<std::size_t>(parts) + 1, agents + 1);
  bounds[0] = 1;
  if (parts == 1) return;
  std::int64_t total = 0;
  for (int a = 1; a <= agents; ++a) total += population.AgentStrategy[a] >= 6 ? giver : other;
  std::int64_t seen = 0;
  int part = 1;
  for (int a = 1; a <= agents && part < parts; ++a) {
    while (part < parts && seen * parts >= total * part)
      bounds[static_cast<std::size_t>(part++)] = a;
    seen += population.AgentStrategy[a] >= 6 ? giver : other;
  }
}

}  // namespace giving_detail

// Every agent writes its row of the gift matrix under direct sampling. No giver's draws depend on
// another's, so the givers are split among the team's threads in consecutive ranges of about
// equal work (a NonCoop agent costs next to nothing, and a population filled in blocks by
// strategy would leave one thread all the work); the shared candidate lists of the strategies in
// play are built first. With `settling`, each giver also settles its own gifts, and
// SettleReceivers ends the iteration; else SettleIteration does. `bounds` and `columnBounds` keep
// the split from iteration to iteration.
template <class Reputation>
void GiveAllDirect(const Population& population, RunState& state, std::uint64_t seed,
                   Reputation& reputation, WorkerTeam& team, std::vector<int>& bounds,
                   std::vector<int>& columnBounds, SharedSettling* settling = nullptr) {
  const int parts = team.Size();
  if constexpr (requires { reputation.Pools; }) {
    CandidatePools& pools = reputation.Pools;
    pools.Reset();
    if (state.Iteration > 1) {
      std::array<bool, StrategyTotal + 1> inPlay{};
      for (int id = 6; id <= StrategyTotal; ++id) inPlay[id] = population.StrategyCount[id] > 0;
      pools.BuildShared(inPlay, state, team);
    }
  } else {
    reputation.MakeLists(parts);
  }
  // The strategies change only between rounds, and so does the split of the givers: a C_Alt or
  // I_Alt giver (its draws, its row and its gifts) weighs as much as 64 other agents (what each
  // keeps), as measured. The columns are split evenly, as any agent may receive.
  if (state.Iteration == 1 || bounds.size() != static_cast<std::size_t>(parts) + 1) {
    giving_detail::SplitByWeight(population, state.Agents, parts, 64, 1, bounds);
    columnBounds.resize(static_cast<std::size_t>(parts) + 1);
    for (int k = 0; k <= parts; ++k) {
      columnBounds[static_cast<std::size_t>(k)] =
          k == parts ? state.Agents + 1 : team.Range(k, 1, state.Agents + 1).first;
    }
  }
  if (settling != nullptr) settling->Begin(parts, bounds, columnBounds);
  const bool errors = state.Settings.Error > 0.0;
  team.Split([&](int part) {
    AgentIndex* own = nullptr;
    if constexpr (!requires { reputation.Pools; }) {
      own = reputation.ListOf(part).Candidates.data();
    }
    const int first = bounds[static_cast<std::size_t>(part)];
    const int last = bounds[static_cast<std::size_t>(part) + 1];
    std::optional<SharedSettling::Writer> writer;
    if (settling != nullptr) writer.emplace(*settling, part);
    SharedSettling::Writer* settle = writer ? &*writer : nullptr;
    if (errors) {
      giving_detail::GiveDirectRange<true>(population, state, seed, reputation, first, last, settle,
                                           own);
    } else {
      giving_detail::GiveDirectRange<false>(population, state, seed, reputation, first, last,
                                            settle, own);
    }
  });
}

// Direct sampling: what thinning leaves of a giver's candidates is a uniformly random set of
// eight of them, so each giver draws that set at once, with eight numbers from a counter-based
// source of its own; the givers of an iteration share out among threads, with the same bits on
// any number of them. The run's sequential source serves the round ends only.
class DirectSampling {
 public:
  static constexpr std::string_view Name = "direct";
  static constexpr int MaxAgents = zantrel::MaxAgents;
  static constexpr std::string_view Limit = "as it holds a row of gifts for every agent";
  // The shared candidate lists of public reputations take their room when first built, so that
  // a large population holds only those of the strategies in play.
  static constexpr bool EveryPool = false;

  // Threads settle from lists of the gifts rather than from the rows of the gift matrix (128
  // bytes an agent) from `listsFromAgents` agents on, as the rows then outgrow the caches:
  // measured 4 % slower at 10,000 agents, as fast at 100,000 and 10 % faster at 300,000.
  static constexpr int ListsFromAgents = 150000;

  DirectSampling(int agents, int threads, int listsFromAgents = ListsFromAgents)
      : team_(threads), lists_(threads > 1 || agents >= listsFromAgents) {}

  WorkerTeam* Team() { return &team_; }
  // Each row is cleared where its giver writes it, on the giver's thread.
  void BeginIteration(RunState&) {}

  template <RandomSource Random, class Reputation>
  void GiveAndSettle(const Population& population, RunState& state, Random& /*random*/,
                     Reputation& reputation, std::uint64_t seed) {
    if (!lists_) {
      GiveAllDirect(population, state, seed, reputation, team_, bounds_, columnBounds_);
      SettleIteration(state);
    } else {
      GiveAllDirect(population, state, seed, reputation, team_, bounds_, columnBounds_, &settling_);
      settling_.SettleReceivers(state, team_);
    }
  }

 private:
  WorkerTeam team_;
  bool lists_;                     // settling from the lists of gifts
  SharedSettling settling_;        // working space of the shared settling
  std::vector<int> bounds_;        // where each thread's givers start
  std::vector<int> columnBounds_;  // and where the columns it adds up start
};

}  // namespace zantrel
