#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "extended.hpp"
#include "model_settings.hpp"
#include "standing.hpp"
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
  std::uint32_t Reached = 0;  // ReachedLevels(RunningTotal[Count]), worked out once
};

constexpr GiftShares MakeShares(double unit, int count) {
  GiftShares shares;
  shares.Count = count;
  shares.Unit = unit;
  for (int k = 0; k < count; ++k) {
    shares.RunningTotal[k + 1] = ExtendedAdd(shares.RunningTotal[k], unit);
  }
  shares.Kept = ExtendedSubtract(Endowment, shares.RunningTotal[count]);
  shares.Reached = ReachedLevels(shares.RunningTotal[count]);
  return shares;
}

// One giver's row of the gift matrix: the same unit gift to each of at most eight recipients
// (ascending) and the diagonal; every other entry is 0.0. Sums over a row or a column skip the
// zeros, which never changes a sum of non-negative terms. The recipients come first, so that
// the copy of their eight indices is two aligned stores rather than two that straddle (the rows
// are 128 bytes).
struct GiftRow {
  std::array<AgentIndex, MaxRecipients> Receiver{};
  std::uint32_t Reached = 0;  // ReachedLevels of what the row gives in all
  std::uint8_t Count = 0;
  double Unit = 0.0;  // each recipient's entry; multiplied by the benefit once settled
  double Kept = 0.0;  // the diagonal entry: what the giver keeps of its endowment
  std::array<double, MaxRecipients + 1> RunningTotal{};  // of the gifts as given

  // `recipients` holds MaxRecipients entries, of which the first shares.Count are used. All are
  // copied: a copy of fixed length is a few moves, one of variable length a call to memmove.
  void Give(const AgentIndex* recipients, const GiftShares& shares) {
    Count = static_cast<std::uint8_t>(shares.Count);
    std::copy_n(recipients, MaxRecipients, Receiver.begin());
    Unit = shares.Unit;
    Kept = shares.Kept;
    RunningTotal = shares.RunningTotal;
    Reached = shares.Reached;
  }
  void Give(const AgentIndex* recipients, int count, double unit) {
    Give(recipients, MakeShares(unit, count));
  }
};

// The gift matrix of N agents, held as one row per giver.
class GiftTable {
 public:
  explicit GiftTable(int agents) : rows_(static_cast<std::size_t>(agents) + 1) {}

  GiftRow& Row(int giver) { return rows_[giver]; }
  const GiftRow& Row(int giver) const { return rows_[giver]; }

  void Clear() {
    for (auto& row : rows_) {
      row.Count = 0;
      row.Kept = 0.0;
      row.Reached = 0;
    }
  }

  // The entry [giver, receiver] of the full N x N matrix.
  double operator()(int giver, int receiver) const {
    const GiftRow& row = rows_[giver];
    if (giver == receiver) return row.Kept;
    for (int k = 0; k < row.Count; ++k) {
      if (static_cast<int>(row.Receiver[k]) == receiver) return row.Unit;
    }
    return 0.0;
  }

 private:
  std::vector<GiftRow> rows_;
};

// A row of flags, as plain bools: std::vector<bool> packs them into bits that are slow to set one
// by one, and bytes of a character type would make the compiler assume that every store to them
// may change any other value.
class FlagRow {
 public:
  explicit FlagRow(std::size_t size = 0) : flags_(size) {}
  bool& operator[](std::size_t i) { return flags_[i].Value; }
  bool operator[](std::size_t i) const { return flags_[i].Value; }
  bool* Data() { return &flags_.data()->Value; }

 private:
  struct Flag {
    bool Value = false;
  };
  std::vector<Flag> flags_;
};

// The per-run variables that the steps of a run share, and the settings the run was made with.
struct RunState {
  RunState() : RunState(ModelSettings{}) {}
  explicit RunState(const ModelSettings& settings);

  ModelSettings Settings;
  int Agents;  // N: agents 1..N
  std::int32_t Round = 0;
  bool Finished = false;
  bool SteadyOnce = false;
  std::int32_t Iteration = 0;
  std::vector<double> Payoff;      // [1..N]
  std::vector<double> GivenTotal;  // [1..N]
  GiftTable GiftMatrix;
  // StandingFlags[level][agent] for levels 1..4.
  OneBased<FlagRow, StandingLevelTotal> StandingFlags;
  unsigned StopRules = 0;  // the StopRule bits that set Finished

  // Weight[i]: the weight of iteration i's payoff, 1.0 multiplied i - 1 times in succession by
  // the discount factor in extended precision, rounded to double after each multiplication.
  std::vector<double> Weight;
  double MutationChance;

  // Working space of the settling, kept here so that a run allocates nothing after it starts.
  std::vector<double> Received;
  std::vector<std::uint32_t> Reached;
};

}  // namespace zantrel
