#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model_settings.hpp"
#include "run_state.hpp"
#include "standing.hpp"
#include "strategy.hpp"
#include "worker_team.hpp"

namespace zantrel {

// The agents that pass one family test in the current iteration, in ascending order. Every
// giver of a variant looks at the same agents but itself, so the lists are built once per
// iteration instead of once per giver.
struct CandidatePool {
  static constexpr AgentIndex Absent = 0xffffffffu;
  std::vector<AgentIndex> Agent;       // [0..Size-1]
  std::vector<AgentIndex> PositionOf;  // [1..N]: Absent for agents not in the pool
  int Size = 0;

  explicit CandidatePool(int agents = 0)
      : Agent(static_cast<std::size_t>(agents)),
        PositionOf(static_cast<std::size_t>(agents) + 1, Absent) {}
};

// Every agent: no total is below 0.0, so the lowest threshold and the lowest standing level
// leave nobody out.
inline CandidatePool MakeEveryone(int agents) {
  CandidatePool everyone(agents);
  for (int i = 1; i <= agents; ++i) {
    everyone.Agent[i - 1] = static_cast<AgentIndex>(i);
    everyone.PositionOf[i] = static_cast<AgentIndex>(i - 1);
  }
  everyone.Size = agents;
  return everyone;
}

struct CandidatePools {
  // With `every` false the pools other than Everyone take their room when BuildShared first
  // builds them, so that a large population holds only the pools of the strategies it has; such
  // pools are built by BuildShared alone.
  explicit CandidatePools(int agents, bool every = true)
      : Everyone(MakeEveryone(agents)), reaching_(every ? static_cast<std::size_t>(agents) : 0) {
    if (every) Pool.fill(CandidatePool(agents));
  }

  // [0..4]: GivenTotal at least 0.0, 2.5, 5.0, 7.5, 10.0 (C_Alt variants 1..5);
  // [5..8]: standing at levels 1..4 (I_Alt variants 2..5). I_Alt variant 1 considers
  // everyone, like C_Alt variant 1, whose threshold of 0.0 every agent passes: both use
  // Everyone, and Pool[0] stays unused.
  std::array<CandidatePool, 9> Pool;
  CandidatePool Everyone;

  // Starts an iteration: every pool is built when a giver of a later iteration first asks for it,
  // from the totals and standing of the iteration before, which giving does not change.
  void Reset() {
    built_.fill(false);
    reachingCount_ = -1;
  }

  const CandidatePool& ForStrategy(int group, int variant, const RunState& state) {
    const int index = PoolIndex(group, variant);
    if (index == 0) return Everyone;
    if (!built_[index]) Build(index, state);
    return Pool[index];
  }

  // Builds the pools of the strategies marked in `inPlay` (by id, 1..45) on the team's threads,
  // with the members the builds on one thread give: each part finds the members among a range of
  // agents, and then places them after those of the parts before it.
  void BuildShared(const std::array<bool, StrategyTotal + 1>& inPlay, const RunState& state,
                   WorkerTeam& team) {
    std::array<bool, 9> wanted{};
    for (int id = 6; id <= StrategyTotal; ++id) {
      if (!inPlay[id]) continue;
      const auto [group, variant] = GetStrategyId(id);
      wanted[PoolIndex(group, variant)] = true;
    }
    std::array<int, 9> indices{};
    int count = 0;
    for (int p = 1; p < 9; ++p) {
      if (wanted[p]) indices[count++] = p;
    }
    if (count == 0) return;
    for (int n = 0; n < count; ++n) {
      CandidatePool& pool = Pool[indices[n]];
      if (pool.PositionOf.size() != Everyone.PositionOf.size()) pool = CandidatePool(state.Agents);
    }
    found_.resize(static_cast<std::size_t>(team.Size()));
    team.Split([&](int part) {
      const auto [first, last] = team.Range(part, 1, state.Agents + 1);
      Found& found = found_[static_cast<std::size_t>(part)];
      for (int n = 0; n < count; ++n) {
        const int p = indices[n];
        CandidatePool& pool = Pool[p];
        // This part's share of the last build's members takes back their positions.
        const auto [from, to] = team.Range(part, 0, pool.Size);
        for (int k = from; k < to; ++k) pool.PositionOf[pool.Agent[k]] = CandidatePool::Absent;
        found.Members[p].clear();
      }
      for (int i = first; i < last; ++i) {
        if (!(state.GivenTotal[i] >= LowestPoolTotal)) continue;
        for (int n = 0; n < count; ++n) {
          const int p = indices[n];
          const bool admitted =
              p < 5 ? state.GivenTotal[i] >= p * GiftStep : state.StandingFlags[p - 4][i];
          if (admitted) found.Members[p].push_back(static_cast<AgentIndex>(i));
        }
      }
    });
    team.Split([&](int part) {
      for (int n = 0; n < count; ++n) {
        const int p = indices[n];
        std::size_t offset = 0;
        for (int before = 0; before < part; ++before) {
          offset += found_[static_cast<std::size_t>(before)].Members[p].size();
        }
        CandidatePool& pool = Pool[p];
        const std::vector<AgentIndex>& members = found_[static_cast<std::size_t>(part)].Members[p];
        for (std::size_t k = 0; k < members.size(); ++k) {
          pool.Agent[offset + k] = members[k];
          pool.PositionOf[members[k]] = static_cast<AgentIndex>(offset + k);
        }
        if (part == team.Size() - 1) pool.Size = static_cast<int>(offset + members.size());
      }
    });
    for (int n = 0; n < count; ++n) built_[indices[n]] = true;
  }

  // Whether a strategy's candidates are all agents but the giver.
  static constexpr bool ConsidersEveryone(int group, int variant) {
    return PoolIndex(group, variant) == 0;
  }

  // The pool of a strategy that has been built this iteration: the lookup of givers that share
  // the work of an iteration, which must not build.
  const CandidatePool& Built(int group, int variant) const {
    const int index = PoolIndex(group, variant);
    return index == 0 ? Everyone : Pool[index];
  }

 private:
  void Build(int p, const RunState& state) {
    assert(Pool[p].PositionOf.size() == Everyone.PositionOf.size());
    built_[p] = true;
    // Every pool but Everyone asks for a total of at least LowestPoolTotal: a threshold of 2.5 or
    // more, or a standing, which needs at least the lowest standing threshold given. Agents below
    // it, every NonCoop agent among them, are in none, so only the others are looked at, in index
    // order; they are found once per iteration.
    AgentIndex* reaching = reaching_.data();
    if (reachingCount_ < 0) {
      int count = 0;
      for (int i = 1; i <= state.Agents; ++i) {
        reaching[count] = static_cast<AgentIndex>(i);
        count += state.GivenTotal[i] >= LowestPoolTotal;
      }
      reachingCount_ = count;
    }
    CandidatePool& pool = Pool[p];
    AgentIndex* members = pool.Agent.data();
    AgentIndex* positionOf = pool.PositionOf.data();
    // Only the members of the last build have a position to take back.
    for (int k = 0; k < pool.Size; ++k) positionOf[members[k]] = CandidatePool::Absent;
    int size = 0;
    if (p < 5) {
      const double threshold = p * GiftStep;
      for (int k = 0; k < reachingCount_; ++k) {
        const int i = reaching[k];
        if (state.GivenTotal[i] >= threshold) {
          positionOf[i] = static_cast<AgentIndex>(size);
          members[size++] = static_cast<AgentIndex>(i);
        }
      }
    } else {
      const FlagRow& standing = state.StandingFlags[p - 4];
      for (int k = 0; k < reachingCount_; ++k) {
        const int i = reaching[k];
        if (standing[i]) {
          positionOf[i] = static_cast<AgentIndex>(size);
          members[size++] = static_cast<AgentIndex>(i);
        }
      }
    }
    pool.Size = size;
  }

  static constexpr int PoolIndex(int group, int variant) {
    return FamilyOfGroup(group) == Family::CAlt || variant == 1 ? variant - 1 : 3 + variant;
  }
  // The least total that any pool but Everyone admits: standing needs at least the lowest
  // standing threshold given, and no C_Alt threshold above 0.0 is lower.
  static constexpr double LowestPoolTotal =
      std::min(FirstIterationThreshold[1], LaterIterationThreshold[1]);
  static_assert(LowestPoolTotal <= GiftStep);

  // The members one part of a shared build found, by pool; apart from the other parts'.
  struct alignas(64) Found {
    std::array<std::vector<AgentIndex>, 9> Members;
  };
  std::vector<Found> found_;

  std::array<bool, 9> built_{};       // this iteration
  std::vector<AgentIndex> reaching_;  // the agents that reach LowestPoolTotal this iteration
  int reachingCount_ = -1;            // -1: not yet found this iteration
};

// Public reputations, the model as designed: every giver reads the same totals and standing of
// the iteration before, so the candidates of a strategy are one list, shared by all its givers.
// (A reputation is a type with a Name, Holds (whether a run's settings make reputations of its
// kind), BeginRound, Observe after each iteration's settling, and either shared candidate lists,
// Pools, or OwnCandidates of each giver; reputations.hpp lists them.)
class PublicReputation {
 public:
  static constexpr std::string_view Name = "public";
  static bool Holds(const ModelSettings& settings) { return !settings.PrivateReputations(); }

  // With `everyPool` the room of every pool is made now, for pools built as givers first ask for
  // them; without, each pool's when it is first built for the strategies in play.
  PublicReputation(int agents, bool everyPool) : Pools(agents, everyPool) {}

  void BeginRound() {}
  // What was given and who stands is the run state's, settled for everyone at once.
  void Observe(const RunState&, std::uint64_t, WorkerTeam*) {}

  CandidatePools Pools;
};

}  // namespace zantrel
