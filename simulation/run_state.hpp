#pragma once

#include <array>
#include <cstdint>

#include "strategy.hpp"

namespace zantrel {

// One giver's row of the gift matrix. A giver reaches at most eight recipients, so the row keeps
// only those entries (in ascending receiver order) and the diagonal; every other entry is 0.0.
// Sums over a row or a column skip the zeros, which never changes a sum of non-negative terms.
struct GiftRow {
  std::uint8_t Count = 0;
  std::array<std::uint8_t, MaxRecipients> Receiver{};
  std::array<double, MaxRecipients> Amount{};
  double Kept = 0.0;  // the diagonal entry: what the giver keeps of its endowment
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
      if (row.Receiver[k] == receiver) return row.Amount[k];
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
