#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "giving.hpp"
#include "population.hpp"
#include "random.hpp"
#include "reputations/private_reputation.hpp"
#include "reputations/public_reputation.hpp"
#include "run_state.hpp"
#include "settling.hpp"
#include "strategy.hpp"

namespace zantrel {

namespace giving_detail {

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

// What the givers of an iteration share under thinning and public reputations: the candidate
// lists and the pipeline of removals.
struct ThinningContext {
  CandidatePools& Pools;
  ThinningPipeline& Thinning;
};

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
                  ThinningContext& context) {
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
                        giving_detail::ThinningContext& context) {
  const auto [group, variant] = GetStrategyId(id);
  giving_detail::GiveByFamily<Errors>(state, random, agent, group - 1, variant, group, context);
}

// I_Alt: gives to others that stand at level variant - 1 (level 0: everyone).
template <bool Errors, RandomSource Random>
void GiveByStanding(RunState& state, Random& random, int agent, int id,
                    giving_detail::ThinningContext& context) {
  const auto [group, variant] = GetStrategyId(id);
  giving_detail::GiveByFamily<Errors>(state, random, agent, group - 5, variant, group, context);
}

namespace giving_detail {

template <bool Errors, RandomSource Random>
void GiveAllAgents(const Population& population, RunState& state, Random& random,
                   ThinningContext& context) {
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
// pass, in a list of its own; the opening draw is as with public reputations.
template <bool Errors, RandomSource Random, class Reputation>
[[gnu::noinline]] void GiveAllOwnCandidates(const Population& population, RunState& state,
                                            Random& random, Reputation& reputation) {
  const int agents = state.Agents;
  reputation.MakeLists(1);
  OwnCandidateList& own = reputation.ListOf(0);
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
        const int count = reputation.OwnCandidates(a, group, variant, own.Candidates.data());
        ThinOwnCandidates<Errors>(state, random, a, shares, own.Candidates.data(), count,
                                  own.Removals.data());
      }
    }
  }
}

}  // namespace giving_detail

// Thinning, the model as designed: every giver's draws come from the run's one sequential source,
// in the order of the givers, on one thread. A giver with more than eight candidates removes one
// at random until eight are left.
class ThinningSampling {
 public:
  static constexpr std::string_view Name = "thinning";
  static constexpr int MaxAgents = MaxThinningAgents;
  // Why it takes no more: said where a larger population is refused.
  static constexpr std::string_view Limit = "as it draws once for every candidate of every giver";
  // Its public candidate lists are built as givers first ask for them, so each has its room.
  static constexpr bool EveryPool = true;

  // One thread, always: its draws come in the order of the givers.
  ThinningSampling(int agents, int /*threads*/ = 1, int /*listsFromAgents*/ = 0)
      : pipeline_(agents) {}

  WorkerTeam* Team() { return nullptr; }
  void BeginIteration(RunState& state) { state.GiftMatrix.Clear(); }

  // Every agent in index order writes its row of the gift matrix, and the iteration is settled.
  // Whether gifts can fail is decided once per iteration, so that without errors the givers run
  // the code they always ran.
  template <RandomSource Random, class Reputation>
  void GiveAndSettle(const Population& population, RunState& state, Random& random,
                     Reputation& reputation, std::uint64_t /*seed*/) {
    Give(population, state, random, reputation);
    SettleIteration(state);
  }

  template <RandomSource Random, class Reputation>
  void Give(const Population& population, RunState& state, Random& random, Reputation& reputation) {
    const bool errors = state.Settings.Error > 0.0;
    if constexpr (requires { reputation.Pools; }) {
      giving_detail::ThinningContext context{reputation.Pools, pipeline_};
      if (errors) {
        giving_detail::GiveAllAgents<true>(population, state, random, context);
      } else {
        giving_detail::GiveAllAgents<false>(population, state, random, context);
      }
    } else if (errors) {
      giving_detail::GiveAllOwnCandidates<true>(population, state, random, reputation);
    } else {
      giving_detail::GiveAllOwnCandidates<false>(population, state, random, reputation);
    }
  }

 private:
  giving_detail::ThinningPipeline pipeline_;
};

// One iteration's giving of a population under thinning and public reputations, with working
// space of its own.
template <RandomSource Random>
void GiveAll(const Population& population, RunState& state, Random& random) {
  PublicReputation reputation(state.Agents, true);
  ThinningSampling(state.Agents).Give(population, state, random, reputation);
}

}  // namespace zantrel
