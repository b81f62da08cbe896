#include "settling.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "extended.hpp"

namespace zantrel {

namespace {

void SetFirstIterationStanding(RunState& state) {
  for (int level = 1; level <= StandingLevelTotal; ++level) {
    const double threshold = FirstIterationThreshold[level];
    bool* flags = state.StandingFlags[level].Data();
    for (int j = 1; j <= state.Agents; ++j) {
      flags[j] = state.GivenTotal[j] >= threshold;
    }
  }
}

// Standing at a level needs a total of at least the threshold, and at least the threshold given
// to agents whose own totals reach it. The thresholds rise with the level, so the levels whose
// first test an agent passes are 1..n for some n, and `reached` holds them as ReachedLevels does.
// Adding these words over a giver's recipients counts how many of them reach each level, in a sum
// that stays in a register rather than in counters in memory. A row's gifts are all equal, so what
// the giver gave to the m recipients that reach a level is the running total of its first m gifts.
void SetLaterIterationStanding(RunState& state, const std::uint32_t* reached) {
  const int agents = state.Agents;
  // An agent that gave too little for any level, like every NonCoop agent, stands nowhere: all
  // flags start cleared, and only the agents that reach a level are looked at.
  OneBased<bool*, StandingLevelTotal> flags{};
  for (int level = 1; level <= StandingLevelTotal; ++level) {
    flags[level] = state.StandingFlags[level].Data();
    std::fill(flags[level], flags[level] + agents + 1, false);
  }
  for (int j = 1; j <= agents; ++j) {
    const std::uint32_t levels = reached[j];
    if (levels == 0) continue;
    const GiftRow& row = state.GiftMatrix.Row(j);
    std::uint32_t passing = 0;
    for (int k = 0; k < row.Count; ++k) passing += reached[row.Receiver[k]];
    // Every level is tested, the ones the giver's own total misses too, so that the loop always
    // runs four times rather than a number that changes from giver to giver.
    for (int level = 1, shift = 0; level <= StandingLevelTotal; ++level, shift += 8) {
      flags[level][j] =
          (((levels >> shift) & 1u) != 0) &
          (row.RunningTotal[(passing >> shift) & 0xffu] >= LaterIterationThreshold[level]);
    }
  }
}

}  // namespace

void SettleIteration(RunState& state) {
  const int agents = state.Agents;
  std::uint32_t* reached = state.Reached.data();
  for (int i = 1; i <= agents; ++i) {
    const GiftRow& row = state.GiftMatrix.Row(i);
    state.GivenTotal[i] = row.RunningTotal[row.Count];
    reached[i] = row.Reached;
  }

  if (state.Iteration == 1) {
    SetFirstIterationStanding(state);
  } else {
    SetLaterIterationStanding(state, reached);
  }

  // Column sums of the matrix of received values, diagonal included. Going through the givers in
  // ascending order adds each column's terms in ascending order of giver. (The sums are kept in
  // memory, where the extended additions can read and write them directly.)
  double* received = state.Received.data();
  std::fill(received, received + agents + 1, 0.0);
  const double benefit = state.Settings.Benefit;
  for (int r = 1; r <= agents; ++r) {
    GiftRow& row = state.GiftMatrix.Row(r);
    received[r] = ExtendedAdd(received[r], row.Kept);
    if (row.Count == 0) continue;  // keeps everything, like every NonCoop agent
    const double unit = ExtendedMultiply(row.Unit, benefit);
    row.Unit = unit;
    for (int k = 0; k < row.Count; ++k) {
      double& column = received[row.Receiver[k]];
      column = ExtendedAdd(column, unit);
    }
  }

  const double weight = state.Weight[state.Iteration];
  double* payoff = state.Payoff.data();
  for (int c = 1; c <= agents; ++c) payoff[c] = ExtendedMultiplyAdd(payoff[c], weight, received[c]);
}

}  // namespace zantrel
