#pragma once

#include <array>
#include <cstdint>

#include "extended.hpp"
#include "strategy.hpp"

namespace zantrel {

// How a giver splits its endowment: `Count` gifts of `Unit` each, the running totals of those
// gifts (RunningTotal[k]: the first k added up in order, each partial sum stored as a double) and
// what is left to keep. As all gifts are equal, RunningTotal[k] is also the sum of any k of them.
struct GiftShares {
  int Count = 0;
  double Unit = 0.0;
  std::array<double, MaxRecipients + 1> RunningTotal{};
  double Kept = Endowment;
};

constexpr GiftShares MakeShares(double unit, int count) {
  GiftShares shares;
  shares.Count = count;
  shares.Unit = unit;
  for (int k = 0; k < count; ++k) {
    shares.RunningTotal[k + 1] = ExtendedAdd(shares.RunningTotal[k], unit);
  }
  shares.Kept = ExtendedSubtract(Endowment, shares.RunningTotal[count]);
  return shares;
}

// One giver's row of the gift matrix: the same unit gift to each of at most eight recipients
// (ascending) and the diagonal; every other entry is 0.0. Sums over a row or a column skip the
// zeros, which never changes a sum of non-negative terms.
struct GiftRow {
  std::uint8_t Count = 0;
  std::array<std::uint8_t, MaxRecipients> Receiver{};
  double Unit = 0.0;  // each recipient's entry; doubled once the iteration is settled
  double Kept = 0.0;  // the diagonal entry: what the giver keeps of its endowment
  std::array<double, MaxRecipients + 1> RunningTotal{};  // of the undoubled gifts

  void Give(const std::uint8_t* recipients, const GiftShares& shares) {
    Count = static_cast<std::uint8_t>(shares.Count);
    for (int k = 0; k < shares.Count; ++k) Receiver[k] = recipients[k];
    Unit = shares.Unit;
    Kept = shares.Kept;
    RunningTotal = shares.RunningTotal;
  }
  void Give(const std::uint8_t* recipients, int count, double unit) {
    Give(recipients, MakeShares(unit, count));
  }
};

class GiftTable {
 public:
  GiftRow& Row(int giver) { return rows_[giver]; }
  const GiftRow& Row(int giver) const { return rows_[giver]; }

  void Clear() {
    for (auto& row : rows_) {
      row.Count = 0;
      row.Kept = 0.0;
    }
  }

  // The entry [giver, receiver] of the full 100 x 100 matrix.
  double operator()(int giver, int receiver) const {
    const GiftRow& row = rows_[giver];
    if (giver == receiver) return row.Kept;
    for (int k = 0; k < row.Count; ++k) {
      if (row.Receiver[k] == receiver) return row.Unit;
    }
    return 0.0;
  }

 private:
  OneBased<GiftRow, AgentCount> rows_{};
};

// Why a run ended; several rules can hold at the same round end.
enum StopRule : unsigned {
  StopSteady = 1u << 0,
  StopRoundLimit = 1u << 1,
  StopUniformGroup = 1u << 2,
  StopUniformGift = 1u << 3,
};

// The per-run variables that the steps of a run share.
struct RunState {
  std::int32_t Round = 0;
  bool Finished = false;
  bool SteadyOnce = false;
  std::int32_t Iteration = 0;
  OneBased<double, AgentCount> Payoff{};
  OneBased<double, AgentCount> GivenTotal{};
  GiftTable GiftMatrix{};
  // StandingFlags[level][agent] for levels 1..4.
  OneBased<OneBased<bool, AgentCount>, StandingLevelTotal> StandingFlags{};
  unsigned StopRules = 0;  // the StopRule bits that set Finished
};

}  // namespace zantrel
