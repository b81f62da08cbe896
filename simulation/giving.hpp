#pragma once

#include <array>
#include <cstdint>

#include "extended.hpp"
#include "population.hpp"
#include "random.hpp"
#include "run_state.hpp"
#include "strategy.hpp"

namespace zantrel {

// The agents that pass one family test in the current iteration, in ascending order. Every
// giver of a variant looks at the same agents but itself, so the lists are built once per
// iteration instead of once per giver.
struct CandidatePool {
  std::array<std::uint8_t, AgentCount> Agent{};
  int Size = 0;
};

struct CandidatePools {
  // [0..4]: GivenTotal at least 0.0, 2.5, 5.0, 7.5, 10.0 (C_Alt variants 1..5);
  // [5..8]: standing at levels 1..4 (I_Alt variants 2..5). I_Alt variant 1 considers
  // everyone, like C_Alt variant 1, whose threshold of 0.0 every agent passes.
  std::array<CandidatePool, 9> Pool{};

  void Build(const RunState& state) {
    for (auto& pool : Pool) pool.Size = 0;
    for (int i = 1; i <= AgentCount; ++i) {
      const double given = state.GivenTotal[i];
      for (int t = 0; t < 5; ++t) {
        if (given >= t * GiftStep) Add(t, i);
      }
      for (int level = 1; level <= StandingLevelTotal; ++level) {
        if (state.StandingFlags[level][i]) Add(4 + level, i);
      }
    }
  }

  const CandidatePool& ForStrategy(int group, int variant) const {
    if (FamilyOfGroup(group) == Family::CAlt || variant == 1) return Pool[variant - 1];
    return Pool[3 + variant];
  }

 private:
  void Add(int pool, int agent) {
    Pool[pool].Agent[Pool[pool].Size++] = static_cast<std::uint8_t>(agent);
  }
};

// NonCoop: keeps the whole endowment.
inline void GiveNone(RunState& state, int agent) {
  state.GiftMatrix.Row(agent).Kept = Endowment;
}

namespace giving_detail {

// Writes the row of a giver: the unit gift to every recipient, the rest kept.
inline void WriteRow(GiftRow& row, const std::uint8_t* recipients, int count, double unitGift) {
  double total = 0.0;
  row.Count = static_cast<std::uint8_t>(count);
  for (int k = 0; k < count; ++k) {
    row.Receiver[k] = recipients[k];
    row.Amount[k] = unitGift;
    total = ExtendedAdd(total, unitGift);
  }
  row.Kept = ExtendedSubtract(Endowment, total);
}

// First iteration of a round: distinct random others until the gift amount is placed, which
// takes exactly eight of them because the unit gift is an eighth of the amount.
template <RandomSource Random>
void OpeningDraw(RunState& state, Random& random, int agent, double giftAmount, double unitGift) {
  std::array<std::uint8_t, MaxRecipients> recipients{};
  int count = 0;
  double sum = 0.0;
  do {
    const int j = random.UniformInt(AgentCount) + 1;
    bool chosen = (j == agent);
    for (int k = 0; k < count && !chosen; ++k) chosen = (recipients[k] == j);
    if (!chosen) {
      // Insert in ascending order: recipients are written from the lowest index up.
      int k = count++;
      for (; k > 0 && recipients[k - 1] > j; --k) recipients[k] = recipients[k - 1];
      recipients[k] = static_cast<std::uint8_t>(j);
      sum = ExtendedAdd(sum, unitGift);
    }
  } while (sum < giftAmount);
  WriteRow(state.GiftMatrix.Row(agent), recipients.data(), count, unitGift);
}

// Later iterations: the candidates are the pool without the giver. More than eight are thinned
// to eight by removing the r-th of the remaining ones for r drawn over the ranges n, n-1, ..., 9;
// fewer than eight share the whole gift amount.
template <RandomSource Random>
void GiveToCandidates(RunState& state, Random& random, int agent, double giftAmount,
                      double unitGift, const CandidatePool& pool) {
  // The giver's place in the pool, or the pool size when it is not in it.
  int giverAt = pool.Size;
  for (int k = 0; k < pool.Size; ++k) {
    if (pool.Agent[k] == agent) {
      giverAt = k;
      break;
    }
  }
  const int count = pool.Size - (giverAt < pool.Size ? 1 : 0);
  auto candidateAt = [&](int position) {
    return pool.Agent[position < giverAt ? position : position + 1];
  };

  std::array<std::uint8_t, MaxRecipients> recipients{};
  if (count > MaxRecipients) {
    // count x unitGift is exact for counts up to 100, so "more than the gift amount" is
    // "more than eight candidates", and thinning stops at eight.
    std::array<std::uint8_t, AgentCount> removed{};
    const int removals = count - MaxRecipients;
    for (int k = 0; k < removals; ++k) {
      removed[k] = static_cast<std::uint8_t>(random.UniformInt(count - k));
    }
    // Follow the eight survivors back through the removals: a survivor at position p after
    // removing position r stood at p before it when p < r, and at p + 1 otherwise. All eight
    // move at once in one vector register; a lane compare gives -1 where p >= r.
    using Lanes = std::int8_t __attribute__((vector_size(16)));
    Lanes position = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int k = removals - 1; k >= 0; --k) {
      position -= (position > static_cast<std::int8_t>(removed[k] - 1));
    }
    for (int k = 0; k < MaxRecipients; ++k)
      recipients[k] = candidateAt(static_cast<std::uint8_t>(position[k]));
    WriteRow(state.GiftMatrix.Row(agent), recipients.data(), MaxRecipients, unitGift);
    return;
  }
  for (int k = 0; k < count; ++k) recipients[k] = candidateAt(k);
  // Fewer than eight candidates share the whole gift amount.
  if (count > 0 && count < MaxRecipients) unitGift = ExtendedDivide(giftAmount, count);
  WriteRow(state.GiftMatrix.Row(agent), recipients.data(), count, unitGift);
}

template <RandomSource Random>
void GiveByFamily(RunState& state, Random& random, int agent, int group, int variant,
                  double giftAmount, const CandidatePools& pools) {
  const double unitGift = ExtendedDivide(giftAmount, MaxRecipients);
  if (state.Iteration == 1) {
    OpeningDraw(state, random, agent, giftAmount, unitGift);
  } else {
    GiveToCandidates(state, random, agent, giftAmount, unitGift, pools.ForStrategy(group, variant));
  }
}

}  // namespace giving_detail

// C_Alt: gives to others whose GivenTotal of the previous iteration reaches the variant's
// threshold (variant - 1) x 2.5.
template <RandomSource Random>
void GiveByContribution(RunState& state, Random& random, int agent, int id,
                        const CandidatePools& pools) {
  const auto [group, variant] = GetStrategyId(id);
  giving_detail::GiveByFamily(state, random, agent, group, variant, (group - 1) * GiftStep, pools);
}

// I_Alt: gives to others that stand at level variant - 1 (level 0: everyone).
template <RandomSource Random>
void GiveByStanding(RunState& state, Random& random, int agent, int id,
                    const CandidatePools& pools) {
  const auto [group, variant] = GetStrategyId(id);
  giving_detail::GiveByFamily(state, random, agent, group, variant, (group - 5) * GiftStep, pools);
}

// Every agent in index order writes its row of the gift matrix.
template <RandomSource Random>
void GiveAll(const Population& population, RunState& state, Random& random) {
  CandidatePools pools;
  if (state.Iteration >= 2) pools.Build(state);
  for (int a = 1; a <= AgentCount; ++a) {
    const int id = population.AgentStrategy[a];
    if (id >= 1 && id <= 5) {
      GiveNone(state, a);
    } else if (id >= 6 && id <= 25) {
      GiveByContribution(state, random, a, id, pools);
    } else if (id >= 26 && id <= 45) {
      GiveByStanding(state, random, a, id, pools);
    }
    // Any other id gives and keeps nothing: its row stays all zero.
  }
}

}  // namespace zantrel
