#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

#include "extended.hpp"
#include "population.hpp"
#include "random.hpp"
#include "reputations/private_reputation.hpp"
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

// NonCoop: keeps the whole endowment.
inline void GiveNone(RunState& state, int agent) {
  state.GiftMatrix.Row(agent).Kept = Endowment;
}

namespace giving_detail {

// How a gift amount of 2.5, 5.0, 7.5 or 10.0 (steps 1..4) is split among 0 to 8 recipients:
// Shares[steps][count] gives each of `count` recipients the amount divided by `count`. With
// eight, the split of every opening draw and every thinned list; with fewer, the re-division.
// There are only these 36 splits, so they are worked out once, when the program is built.
using SharesByCount = std::array<GiftShares, MaxRecipients + 1>;
constexpr OneBased<SharesByCount, 4> MakeShareTable() {
  OneBased<SharesByCount, 4> table{};
  for (int steps = 1; steps <= 4; ++steps) {
    for (int count = 1; count <= MaxRecipients; ++count) {
      table[steps][count] = MakeShares(ExtendedDivide(steps * GiftStep, count), count);
    }
  }
  return table;
}
inline constexpr OneBased<SharesByCount, 4> Shares = MakeShareTable();

// Execution errors: one uniform real per recipient of the final list, first to last; bit k set
// when the gift to recipient k fails, which it does with the chance `error`.
template <RandomSource Random>
std::uint32_t DrawFailures(Random& random, int count, double error) {
  std::uint32_t failed = 0;
  for (int k = 0; k < count; ++k) {
    failed |= static_cast<std::uint32_t>(random.UniformReal() < error) << k;
  }
  return failed;
}

// Writes a row in which the failed gifts stay with the giver: the recipients whose gift went
// through keep the unit gift, and the total and what is kept are those of the gifts given.
inline void GiveWithFailures(GiftRow& row, const AgentIndex* recipients, const GiftShares& shares,
                             std::uint32_t failed) {
  if (failed == 0) {
    row.Give(recipients, shares);
    return;
  }
  std::array<AgentIndex, MaxRecipients> through{};
  int count = 0;
  for (int k = 0; k < shares.Count; ++k) {
    if (((failed >> k) & 1u) == 0) through[count++] = recipients[k];
  }
  // The running totals of equal gifts do not depend on how many there are, so those of the list
  // hold the fewer gifts' too; only the count, what is kept and the levels reached change.
  GiftShares given = shares;
  given.Count = count;
  given.Kept = ExtendedSubtract(Endowment, shares.RunningTotal[count]);
  given.Reached = ReachedLevels(shares.RunningTotal[count]);
  row.Give(through.data(), given);
}

// A giver's row, with its failed gifts left out when the run has errors.
template <bool Errors>
void WriteGifts(GiftRow& row, const AgentIndex* recipients, const GiftShares& shares,
                std::uint32_t failed) {
  if constexpr (Errors) {
    GiveWithFailures(row, recipients, shares, failed);
  } else {
    row.Give(recipients, shares);
  }
}

// First iteration of a round: distinct random others until the gift amount is placed, which
// takes exactly eight of them because the unit gift is an eighth of the amount.
template <bool Errors, RandomSource Random>
void OpeningDraw(RunState& state, Random& random, int agent, const GiftShares& eighths,
                 double giftAmount) {
  std::array<AgentIndex, MaxRecipients> recipients{};
  const int agents = state.Agents;
  int count = 0;
  double sum = 0.0;
  do {
    const int j = random.UniformInt(agents) + 1;
    bool chosen = (j == agent);
    for (int k = 0; k < count && !chosen; ++k) chosen = (static_cast<int>(recipients[k]) == j);
    if (!chosen) {
      // Insert in ascending order: recipients are written from the lowest index up.
      int k = count++;
      for (; k > 0 && static_cast<int>(recipients[k - 1]) > j; --k)
        recipients[k] = recipients[k - 1];
      recipients[k] = static_cast<AgentIndex>(j);
      sum = ExtendedAdd(sum, eighths.Unit);
    }
  } while (sum < giftAmount);
  std::uint32_t failed = 0;
  if constexpr (Errors) failed = DrawFailures(random, count, state.Settings.Error);
  WriteGifts<Errors>(state.GiftMatrix.Row(agent), recipients.data(), eighths, failed);
}

// Thinning a list of n candidates to eight removes, for k = 0, 1, ..., n - 9, the (r_k + 1)-th
// of the remaining entries, r_k drawn from 0..n-1-k. The removals are drawn first, in their
// order, and the eight survivors then followed back through them: a survivor at position p after
// removing position r stood at p before it when p < r, and at p + 1 otherwise. The eight
// positions sit in the lanes of one vector and move at once. They are held one up, as p + 1, so
// that the test p >= r is the lane compare p + 1 > r, which gives -1 where it holds; each r is
// stored as drawn, already copied into all eight lanes.
//
// Following back is a chain of dependent steps as long as the draws. It runs interleaved with
// the draws of the next thinning giver, one step per draw, so that the two chains overlap. A
// giver whose steps outlast those draws is held until another giver has steps left too (or the
// iteration ends), and the two rests are followed back side by side. A giver's row is written
// when its last step is done. No decision reads the gift matrix, so writing a row late changes
// nothing. With execution errors, a giver draws whether each of its eight gifts fails right
// after its removals, as the list is then final, and keeps the failures until its row is written.
// `Errors` is fixed for a whole iteration, so that a run without errors takes no branch for them.
class ThinningPipeline {
 public:
  explicit ThinningPipeline(int agents) {
    for (Thinning& thinning : thinning_) thinning.Below.resize(static_cast<std::size_t>(agents));
    held_.Below.resize(static_cast<std::size_t>(agents));
  }

  // Most of a run's time is spent in this function's loops. It starts on a cache line, so that
  // their speed does not depend on where the linker happens to place it (a few percent of a run).
  template <bool Errors, RandomSource Random>
  __attribute__((aligned(64))) void Thin(RunState& state, Random& random, int agent, int count,
                                         const CandidatePool& pool, int giverAt,
                                         const GiftShares& shares) {
    Thinning& previous = thinning_[current_];
    current_ ^= 1;
    Thinning& next = thinning_[current_];
    const int removals = count - MaxRecipients;
    next.Start(agent, removals, pool, giverAt, shares);
    // Locals, the generator's state among them, so that the compiler can keep them in
    // registers instead of storing every state update back to memory.
    auto& source = DrawingPart(random);
    auto generator = source;
    Lanes position = previous.Position;
    // The previous giver's removals, followed back from its last; one step per draw while both
    // last, then the draws alone.
    const Lanes* back = previous.Below.data() + previous.Removals;
    const int overlap = std::min(removals, previous.Removals);
    Lanes* below = next.Below.data();
    int range = count;
    for (Lanes* const end = below + overlap; below != end; ++below, --range) {
      const auto r = static_cast<std::int16_t>(generator.UniformInt(range));
      *below = Lanes{} + r;
      --back;
      position -= (position > *back);
    }
    for (Lanes* const end = next.Below.data() + removals; below != end; ++below, --range) {
      const auto r = static_cast<std::int16_t>(generator.UniformInt(range));
      *below = Lanes{} + r;
    }
    if constexpr (Errors) {
      next.Failed = DrawFailures(generator, MaxRecipients, state.Settings.Error);
    }
    source = generator;
    previous.Position = position;
    previous.Removals -= overlap;
    if (previous.Removals == 0) {
      Complete<Errors>(state, previous);
    } else if (held_.Agent == 0) {
      // What is left of it waits for another giver's rest, to be followed back beside it.
      std::swap(previous, held_);
    } else {
      CompleteTogether<Errors>(state, held_, previous);
    }
  }

  // Writes the rows of the givers still to be followed back.
  template <bool Errors>
  void Finish(RunState& state) {
    CompleteTogether<Errors>(state, held_, thinning_[current_]);
  }

 private:
  // Positions in a list of up to 10000 candidates take 16 bits.
  using Lanes = std::int16_t __attribute__((vector_size(16)));

  struct Thinning {
    int Agent = 0;
    int Removals = 0;  // still to be followed back, the last drawn first
    const CandidatePool* Pool = nullptr;
    int GiverAt = 0;
    const GiftShares* Shares = nullptr;
    Lanes Position = {1, 2, 3, 4, 5, 6, 7, 8};  // one up
    std::vector<Lanes> Below;
    std::uint32_t Failed = 0;  // the gifts that fail, by survivor, with execution errors

    void Start(int agent, int removals, const CandidatePool& pool, int giverAt,
               const GiftShares& shares) {
      Agent = agent;
      Removals = removals;
      Pool = &pool;
      GiverAt = giverAt;
      Shares = &shares;
      Position = Lanes{1, 2, 3, 4, 5, 6, 7, 8};
    }
  };

  template <bool Errors>
  static void Complete(RunState& state, Thinning& thinning) {
    if (thinning.Agent == 0) return;
    Lanes survivors = thinning.Position;  // a local, kept in a register
    for (int k = thinning.Removals - 1; k >= 0; --k) survivors -= (survivors > thinning.Below[k]);
    thinning.Position = survivors;
    thinning.Removals = 0;
    WriteRow<Errors>(state, thinning);
  }

  // Two givers followed back at once: their chains of steps are independent, so the processor
  // runs them side by side.
  template <bool Errors>
  static void CompleteTogether(RunState& state, Thinning& first, Thinning& second) {
    if (first.Agent != 0 && second.Agent != 0) {
      Lanes a = first.Position;
      Lanes b = second.Position;
      const Lanes* belowA = first.Below.data() + first.Removals;
      const Lanes* belowB = second.Below.data() + second.Removals;
      const int steps = std::min(first.Removals, second.Removals);
      for (int k = 0; k < steps; ++k) {
        --belowA;
        --belowB;
        a -= (a > *belowA);
        b -= (b > *belowB);
      }
      first.Position = a;
      first.Removals -= steps;
      second.Position = b;
      second.Removals -= steps;
    }
    Complete<Errors>(state, first);
    Complete<Errors>(state, second);
  }

  // The row of a giver followed back to its first removal.
  template <bool Errors>
  static void WriteRow(RunState& state, Thinning& thinning) {
    const Lanes survivors = thinning.Position;
    std::array<AgentIndex, MaxRecipients> recipients;
    for (int k = 0; k < MaxRecipients; ++k) {
      const int position = survivors[k] - 1;
      recipients[k] = thinning.Pool->Agent[position < thinning.GiverAt ? position : position + 1];
    }
    WriteGifts<Errors>(state.GiftMatrix.Row(thinning.Agent), recipients.data(), *thinning.Shares,
                       thinning.Failed);
    thinning.Agent = 0;
    thinning.Removals = 0;
  }

  Thinning thinning_[2];
  int current_ = 0;
  Thinning held_;  // a giver with steps left when the giver after it had no more draws
};

// What the givers of an iteration share; made once per run, for its number of agents. Direct
// sampling thins nothing, so it needs no room for removals.
struct GivingContext {
  explicit GivingContext(int agents, bool thinning = true)
      : Pools(agents, thinning), Thinning(thinning ? agents : 0) {}
  CandidatePools Pools;
  ThinningPipeline Thinning;
  std::vector<int> Bounds;        // direct sampling: where each thread's givers start
  std::vector<int> ColumnBounds;  // and where the columns it adds up start
  // Private reputations: the views the givers read (none when reputations are public), and room
  // for one giver's own candidates and removals, a thread's each.
  const PrivateViews* Views = nullptr;
  struct alignas(64) OwnList {
    std::vector<AgentIndex> Candidates;
    std::vector<int> Removals;
  };
  std::vector<OwnList> Own;
  OwnList& OwnListOf(int part, int agents) {
    OwnList& own = Own[static_cast<std::size_t>(part)];
    if (own.Candidates.size() != static_cast<std::size_t>(agents)) {
      own.Candidates.assign(static_cast<std::size_t>(agents), 0);
      own.Removals.assign(static_cast<std::size_t>(agents), 0);
    }
    return own;
  }
  void MakeOwnLists(int parts) {
    if (Own.size() != static_cast<std::size_t>(parts)) Own.resize(static_cast<std::size_t>(parts));
  }
};

// Under private reputations: the others a giver's own views pass the judgement `tested` of, in
// ascending order, or every other agent when it tests none (variant 1). Written into `list`,
// which holds N entries; returns their number.
inline int OwnCandidates(const PrivateViews& views, int agents, int agent, View tested,
                         AgentIndex* list) {
  const View* row = views.Row(agent);
  int count = 0;
  for (int j = 1; j <= agents; ++j) {
    list[count] = static_cast<AgentIndex>(j);
    count += static_cast<int>((j != agent) & (tested == 0 || (row[j] & tested) != 0));
  }
  return count;
}

// Thinning a giver's own list of candidates as the shared lists are thinned: the removals drawn
// in their order over the ranges n down to 9, then the eight survivors followed back through
// them; or all of them when there are eight or fewer, sharing the whole gift amount. Execution
// errors are drawn after the removals.
template <bool Errors, RandomSource Random>
void ThinOwnCandidates(RunState& state, Random& random, int agent, const SharesByCount& shares,
                       const AgentIndex* list, int count, int* removals) {
  std::array<AgentIndex, MaxRecipients> recipients{};
  int kept = count;
  if (count > MaxRecipients) {
    const int draws = count - MaxRecipients;
    for (int k = 0; k < draws; ++k) removals[k] = random.UniformInt(count - k);
    std::array<int, MaxRecipients> position{0, 1, 2, 3, 4, 5, 6, 7};
    for (int k = draws - 1; k >= 0; --k) {
      for (int& p : position) p += static_cast<int>(p >= removals[k]);
    }
    for (int m = 0; m < MaxRecipients; ++m) recipients[m] = list[position[m]];
    kept = MaxRecipients;
  } else {
    std::copy_n(list, count, recipients.begin());
  }
  std::uint32_t failed = 0;
  if constexpr (Errors) failed = DrawFailures(random, kept, state.Settings.Error);
  WriteGifts<Errors>(state.GiftMatrix.Row(agent), recipients.data(), shares[kept], failed);
}

// Later iterations: the candidates are the pool without the giver. More than eight are thinned
// to eight, fewer than eight share the whole gift amount.
template <bool Errors, RandomSource Random>
void GiveToCandidates(RunState& state, Random& random, int agent, const SharesByCount& shares,
                      const CandidatePool& pool, ThinningPipeline& thinning) {
  const int giverAt =
      pool.PositionOf[agent] == CandidatePool::Absent ? pool.Size : pool.PositionOf[agent];
  const int count = pool.Size - (giverAt < pool.Size ? 1 : 0);
  // count x unit gift is exact for counts up to 100, so comparing it with the gift amount is
  // comparing count with eight.
  if (count > MaxRecipients) {
    thinning.Thin<Errors>(state, random, agent, count, pool, giverAt, shares[MaxRecipients]);
    return;
  }
  std::array<AgentIndex, MaxRecipients> recipients{};
  for (int k = 0; k < count; ++k) recipients[k] = pool.Agent[k < giverAt ? k : k + 1];
  // No candidate: no gift, and the giver keeps its endowment (shares[0]).
  std::uint32_t failed = 0;
  if constexpr (Errors) failed = DrawFailures(random, count, state.Settings.Error);
  WriteGifts<Errors>(state.GiftMatrix.Row(agent), recipients.data(), shares[count], failed);
}

// steps: the gift amount in steps of 2.5, 1..4.
template <bool Errors, RandomSource Random>
void GiveByFamily(RunState& state, Random& random, int agent, int steps, int variant, int group,
                  GivingContext& context) {
  const SharesByCount& shares = Shares[steps];
  if (state.Iteration == 1) {
    OpeningDraw<Errors>(state, random, agent, shares[MaxRecipients], steps * GiftStep);
  } else {
    GiveToCandidates<Errors>(state, random, agent, shares,
                             context.Pools.ForStrategy(group, variant, state), context.Thinning);
  }
}

}  // namespace giving_detail

// C_Alt: gives to others whose GivenTotal of the previous iteration reaches the variant's
// threshold (variant - 1) x 2.5.
template <bool Errors, RandomSource Random>
void GiveByContribution(RunState& state, Random& random, int agent, int id,
                        giving_detail::GivingContext& context) {
  const auto [group, variant] = GetStrategyId(id);
  giving_detail::GiveByFamily<Errors>(state, random, agent, group - 1, variant, group, context);
}

// I_Alt: gives to others that stand at level variant - 1 (level 0: everyone).
template <bool Errors, RandomSource Random>
void GiveByStanding(RunState& state, Random& random, int agent, int id,
                    giving_detail::GivingContext& context) {
  const auto [group, variant] = GetStrategyId(id);
  giving_detail::GiveByFamily<Errors>(state, random, agent, group - 5, variant, group, context);
}

namespace giving_detail {

template <bool Errors, RandomSource Random>
void GiveAllAgents(const Population& population, RunState& state, Random& random,
                   GivingContext& context) {
  context.Pools.Reset();
  const int agents = state.Agents;
  for (int a = 1; a <= agents; ++a) {
    const int id = population.AgentStrategy[a];
    if (id >= 1 && id <= 5) {
      GiveNone(state, a);
    } else if (id >= 6 && id <= 25) {
      GiveByContribution<Errors>(state, random, a, id, context);
    } else if (id >= 26 && id <= 45) {
      GiveByStanding<Errors>(state, random, a, id, context);
    }
    // Any other id gives and keeps nothing: its row stays all zero.
  }
  context.Thinning.Finish<Errors>(state);
}

// Under private reputations every giver of a later iteration considers the others its own views
// pass; the opening draw is as with public reputations.
template <bool Errors, RandomSource Random>
[[gnu::noinline]] void GiveAllPrivately(const Population& population, RunState& state,
                                        Random& random, GivingContext& context) {
  const int agents = state.Agents;
  context.MakeOwnLists(1);
  GivingContext::OwnList& own = context.OwnListOf(0, agents);
  for (int a = 1; a <= agents; ++a) {
    const int id = population.AgentStrategy[a];
    if (id >= 1 && id <= 5) {
      GiveNone(state, a);
    } else if (id >= 6 && id <= 45) {
      const auto [group, variant] = GetStrategyId(id);
      const int steps = id <= 25 ? group - 1 : group - 5;
      const SharesByCount& shares = Shares[steps];
      if (state.Iteration == 1) {
        OpeningDraw<Errors>(state, random, a, shares[MaxRecipients], steps * GiftStep);
      } else {
        const int count = OwnCandidates(*context.Views, agents, a, JudgementTested(group, variant),
                                        own.Candidates.data());
        ThinOwnCandidates<Errors>(state, random, a, shares, own.Candidates.data(), count,
                                  own.Removals.data());
      }
    }
  }
}

}  // namespace giving_detail

// Every agent in index order writes its row of the gift matrix. `context` is working space of a
// run, made for its number of agents. Whether gifts can fail is decided once per iteration, so
// that without errors the givers run the code they always ran.
template <RandomSource Random>
void GiveAll(const Population& population, RunState& state, Random& random,
             giving_detail::GivingContext& context) {
  if (context.Views != nullptr) {
    if (state.Settings.Error > 0.0) {
      giving_detail::GiveAllPrivately<true>(population, state, random, context);
    } else {
      giving_detail::GiveAllPrivately<false>(population, state, random, context);
    }
  } else if (state.Settings.Error > 0.0) {
    giving_detail::GiveAllAgents<true>(population, state, random, context);
  } else {
    giving_detail::GiveAllAgents<false>(population, state, random, context);
  }
}

template <RandomSource Random>
void GiveAll(const Population& population, RunState& state, Random& random) {
  giving_detail::GivingContext context(state.Agents);
  GiveAll(population, state, random, context);
}

}  // namespace zantrel
