#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

#include "extended.hpp"
#include "population.hpp"
#include "random.hpp"
#include "run_state.hpp"
#include "standing.hpp"
#include "strategy.hpp"
#include "worker_team.hpp"

namespace zantrel {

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

}  // namespace giving_detail

}  // namespace zantrel
