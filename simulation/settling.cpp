#include "settling.hpp"

#include <algorithm>
#include <array>

#include "extended.hpp"

namespace zantrel {

namespace {

// The standing thresholds, level 1..4: a level's gift amount less a tolerance, which is tight in
// the first iteration of a round and loose afterwards.
constexpr OneBased<double, StandingLevelTotal> FirstIterationThreshold = {0.0, 2.49999, 4.99999,
                                                                          7.49999, 9.99999};
constexpr OneBased<double, StandingLevelTotal> LaterIterationThreshold = {0.0, 2.4, 4.9, 7.4, 9.9};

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
// first test an agent passes are 1..reached[agent]; one pass over a giver's recipients counts,
// for every level, how many of them pass it. A row's gifts are all equal, so what the giver gave
// to the m recipients that pass is the running total of its first m gifts.
void SetLaterIterationStanding(RunState& state) {
  const int agents = state.Agents;
  std::uint8_t* reached = state.Reached.data();
  for (int k = 1; k <= agents; ++k) {
    const double given = state.GivenTotal[k];
    reached[k] = static_cast<std::uint8_t>(
        (given >= LaterIterationThreshold[1]) + (given >= LaterIterationThreshold[2]) +
        (given >= LaterIterationThreshold[3]) + (given >= LaterIterationThreshold[4]));
  }
  for (int j = 1; j <= agents; ++j) {
    if (reached[j] == 0) {  // gave too little for any level, like every NonCoop agent
      for (int level = 1; level <= StandingLevelTotal; ++level)
        state.StandingFlags[level][j] = false;
      continue;
    }
    const GiftRow& row = state.GiftMatrix.Row(j);
    // passing[level]: recipients whose own total reaches the level.
    std::array<int, StandingLevelTotal + 2> passing{};
    for (int k = 0; k < row.Count; ++k) ++passing[reached[row.Receiver[k]]];
    for (int level = StandingLevelTotal - 1; level >= 1; --level)
      passing[level] += passing[level + 1];
    for (int level = 1; level <= StandingLevelTotal; ++level) {
      state.StandingFlags[level][j] =
          level <= reached[j] && row.RunningTotal[passing[level]] >= LaterIterationThreshold[level];
    }
  }
}

}  // namespace

void SettleIteration(RunState& state) {
  const int agents = state.Agents;
  for (int i = 1; i <= agents; ++i) {
    const GiftRow& row = state.GiftMatrix.Row(i);
    state.GivenTotal[i] = row.RunningTotal[row.Count];
  }

  if (state.Iteration == 1) {
    SetFirstIterationStanding(state);
  } else {
    SetLaterIterationStanding(state);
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
  for (int c = 1; c <= agents; ++c) {
    state.Payoff[c] = ExtendedMultiplyAdd(state.Payoff[c], weight, received[c]);
  }
}

}  // namespace zantrel
