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
  static constexpr std::uint8_t Absent = 0xff;
  std::array<std::uint8_t, AgentCount> Agent{};
  OneBased<std::uint8_t, AgentCount> PositionOf{};  // Absent for agents not in the pool
  int Size = 0;
};

struct CandidatePools {
  // [0..4]: GivenTotal at least 0.0, 2.5, 5.0, 7.5, 10.0 (C_Alt variants 1..5);
  // [5..8]: standing at levels 1..4 (I_Alt variants 2..5). I_Alt variant 1 considers
  // everyone, like C_Alt variant 1, whose threshold of 0.0 every agent passes.
  std::array<CandidatePool, 9> Pool{};

  void Build(const RunState& state) {
    for (auto& pool : Pool) {
      pool.Size = 0;
      pool.PositionOf.fill(CandidatePool::Absent);
    }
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
    CandidatePool& p = Pool[pool];
    p.PositionOf[agent] = static_cast<std::uint8_t>(p.Size);
    p.Agent[p.Size++] = static_cast<std::uint8_t>(agent);
  }
};

// NonCoop: keeps the whole endowment.
inline void GiveNone(RunState& state, int agent) {
  state.GiftMatrix.Row(agent).Kept = Endowment;
}

namespace giving_detail {

// Eight gifts of an eighth of the gift amount, for the gift amounts 2.5, 5.0, 7.5 and 10.0
// (index 1..4): the split of every opening draw and every thinned list.
inline constexpr OneBased<GiftShares, 4> EighthShares = {
    GiftShares{}, MakeShares(ExtendedDivide(1 * GiftStep, MaxRecipients), MaxRecipients),
    MakeShares(ExtendedDivide(2 * GiftStep, MaxRecipients), MaxRecipients),
    MakeShares(ExtendedDivide(3 * GiftStep, MaxRecipients), MaxRecipients),
    MakeShares(ExtendedDivide(4 * GiftStep, MaxRecipients), MaxRecipients)};

// First iteration of a round: distinct random others until the gift amount is placed, which
// takes exactly eight of them because the unit gift is an eighth of the amount.
template <RandomSource Random>
void OpeningDraw(RunState& state, Random& random, int agent, const GiftShares& eighths,
                 double giftAmount) {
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
      sum = ExtendedAdd(sum, eighths.Unit);
    }
  } while (sum < giftAmount);
  state.GiftMatrix.Row(agent).Give(recipients.data(), eighths);
}

// The positions 0..7 that survive removing, for k = 0, 1, ..., the (r_k + 1)-th of the
// remaining entries of a list of `count` entries, r_k drawn from 0..count-1-k.
template <RandomSource Random>
std::array<std::uint8_t, MaxRecipients> ThinToEight(Random& random, int count) {
  // The removals are drawn first, in their order, and the eight survivors then followed back
  // through them: a survivor at position p after removing position r stood at p before it when
  // p < r, and at p + 1 otherwise. The eight positions sit in the byte lanes of one vector and
  // move at once, a lane compare giving -1 where p > r - 1; each r - 1 is stored already copied
  // into all eight bytes, so that the backward loop only loads, compares and subtracts.
  using Lanes = std::int8_t __attribute__((vector_size(8)));
  std::array<Lanes, AgentCount> below;
  const int removals = count - MaxRecipients;
  for (int k = 0, range = count; k < removals; ++k, --range) {
    const auto r = static_cast<std::uint8_t>(random.UniformInt(range) - 1);
    below[k] = reinterpret_cast<Lanes>(r * 0x0101010101010101ULL);
  }
  Lanes position = {0, 1, 2, 3, 4, 5, 6, 7};
  for (int k = removals - 1; k >= 0; --k) position -= (position > below[k]);
  std::array<std::uint8_t, MaxRecipients> survivors;
  for (int k = 0; k < MaxRecipients; ++k) survivors[k] = static_cast<std::uint8_t>(position[k]);
  return survivors;
}

// Later iterations: the candidates are the pool without the giver. More than eight are thinned
// to eight, fewer than eight share the whole gift amount.
template <RandomSource Random>
void GiveToCandidates(RunState& state, Random& random, int agent, const GiftShares& eighths,
                      double giftAmount, const CandidatePool& pool) {
  const int giverAt =
      pool.PositionOf[agent] == CandidatePool::Absent ? pool.Size : pool.PositionOf[agent];
  const int count = pool.Size - (giverAt < pool.Size ? 1 : 0);
  auto candidateAt = [&](int position) {
    return pool.Agent[position < giverAt ? position : position + 1];
  };

  std::array<std::uint8_t, MaxRecipients> recipients{};
  GiftRow& row = state.GiftMatrix.Row(agent);
  // count x unit gift is exact for counts up to 100, so comparing it with the gift amount is
  // comparing count with eight.
  if (count > MaxRecipients) {
    const auto survivors = ThinToEight(random, count);
    for (int k = 0; k < MaxRecipients; ++k) recipients[k] = candidateAt(survivors[k]);
    row.Give(recipients.data(), eighths);
  } else {
    for (int k = 0; k < count; ++k) recipients[k] = candidateAt(k);
    if (count == MaxRecipients) {
      row.Give(recipients.data(), eighths);
    } else if (count > 0) {
      row.Give(recipients.data(), count, ExtendedDivide(giftAmount, count));
    } else {
      row.Give(recipients.data(), GiftShares{});
    }
  }
}

// steps: the gift amount in steps of 2.5, 1..4.
template <RandomSource Random>
void GiveByFamily(RunState& state, Random& random, int agent, int steps, int variant, int group,
                  const CandidatePools& pools) {
  const GiftShares& eighths = EighthShares[steps];
  const double giftAmount = steps * GiftStep;
  if (state.Iteration == 1) {
    OpeningDraw(state, random, agent, eighths, giftAmount);
  } else {
    GiveToCandidates(state, random, agent, eighths, giftAmount, pools.ForStrategy(group, variant));
  }
}

}  // namespace giving_detail

// C_Alt: gives to others whose GivenTotal of the previous iteration reaches the variant's
// threshold (variant - 1) x 2.5.
template <RandomSource Random>
void GiveByContribution(RunState& state, Random& random, int agent, int id,
                        const CandidatePools& pools) {
  const auto [group, variant] = GetStrategyId(id);
  giving_detail::GiveByFamily(state, random, agent, group - 1, variant, group, pools);
}

// I_Alt: gives to others that stand at level variant - 1 (level 0: everyone).
template <RandomSource Random>
void GiveByStanding(RunState& state, Random& random, int agent, int id,
                    const CandidatePools& pools) {
  const auto [group, variant] = GetStrategyId(id);
  giving_detail::GiveByFamily(state, random, agent, group - 5, variant, group, pools);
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
