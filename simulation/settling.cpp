#include "settling.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "extended.hpp"

namespace zantrel {

namespace {

// The steps below serve both the settling on one thread, which takes the whole range of agents,
// and each part of the shared settling: inlined into each, so that the single thread runs the
// loops it ran before the steps were shared.

// What each giver of first..last-1 gave, and the levels that reaches.
[[gnu::always_inline]] inline void SetGivenTotals(RunState& state, int first, int last) {
  std::uint32_t* reached = state.Reached.data();
  for (int i = first; i < last; ++i) {
    const GiftRow& row = state.GiftMatrix.Row(i);
    state.GivenTotal[i] = row.RunningTotal[row.Count];
    reached[i] = row.Reached;
  }
}

[[gnu::always_inline]] inline void SetFirstIterationStanding(RunState& state, int first, int last) {
  for (int level = 1; level <= StandingLevelTotal; ++level) {
    const double threshold = FirstIterationThreshold[level];
    bool* flags = state.StandingFlags[level].Data();
    for (int j = first; j < last; ++j) {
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
[[gnu::always_inline]] inline void SetLaterIterationStanding(RunState& state,
                                                             const std::uint32_t* reached,
                                                             int first, int last) {
  // An agent that gave too little for any level, like every NonCoop agent, stands nowhere: all
  // flags start cleared, and only the agents that reach a level are looked at.
  OneBased<bool*, StandingLevelTotal> flags{};
  for (int level = 1; level <= StandingLevelTotal; ++level) {
    flags[level] = state.StandingFlags[level].Data();
    std::fill(flags[level] + first, flags[level] + last, false);
  }
  for (int j = first; j < last; ++j) {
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

[[gnu::always_inline]] inline void SetStanding(RunState& state, int first, int last) {
  if (state.Iteration == 1) {
    SetFirstIterationStanding(state, first, last);
  } else {
    SetLaterIterationStanding(state, state.Reached.data(), first, last);
  }
}

[[gnu::always_inline]] inline void AddWeightedReceipts(RunState& state, int first, int last) {
  const double weight = state.Weight[state.Iteration];
  double* payoff = state.Payoff.data();
  const double* received = state.Received.data();
  for (int c = first; c < last; ++c) {
    payoff[c] = ExtendedMultiplyAdd(payoff[c], weight, received[c]);
  }
}

}  // namespace

void SettleIteration(RunState& state) {
  const int agents = state.Agents;
  SetGivenTotals(state, 1, agents + 1);
  SetStanding(state, 1, agents + 1);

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
  AddWeightedReceipts(state, 1, agents + 1);
}

void SettleIteration(RunState& state, WorkerTeam& team, const std::vector<int>& giverBounds,
                     SharedSettling& space) {
  if (team.Size() == 1) {
    SettleIteration(state);
    return;
  }
  const int agents = state.Agents;
  const int parts = team.Size();
  const double benefit = state.Settings.Benefit;
  space.Lists.resize(static_cast<std::size_t>(parts));
  // Each part settles its own givers: what they gave, and their gifts multiplied by the benefit,
  // written in ascending order of giver to a list of its own (moved out for the step, so that no
  // two threads write next to each other). The lists hold only the agents that give: every
  // thread reads all of them, and a NonCoop agent gives to no one.
  team.Split([&](int part) {
    const int first = giverBounds[static_cast<std::size_t>(part)];
    const int last = giverBounds[static_cast<std::size_t>(part) + 1];
    SetGivenTotals(state, first, last);
    std::vector<SettledGifts> list;
    list.swap(space.Lists[static_cast<std::size_t>(part)]);
    list.clear();
    for (int r = first; r < last; ++r) {
      GiftRow& row = state.GiftMatrix.Row(r);
      if (row.Count == 0) continue;
      row.Unit = ExtendedMultiply(row.Unit, benefit);
      list.push_back({static_cast<AgentIndex>(r), row.Count, row.Receiver, row.Unit});
    }
    list.swap(space.Lists[static_cast<std::size_t>(part)]);
  });
  // Each part owns a range of agents: their standing, and their columns, added up over the lists
  // in order, which is ascending order of giver, with what each agent keeps at its own place
  // among the givers, as a single thread adds them, so that no sum depends on the split.
  team.Split([&](int part) {
    const auto [first, last] = team.Range(part, 1, agents + 1);
    SetStanding(state, first, last);
    double* received = state.Received.data();
    std::fill(received + first, received + last, 0.0);
    const auto low = static_cast<AgentIndex>(first);
    const auto span = static_cast<AgentIndex>(last - first);
    int kept = first;  // the next of the range whose own part is still to add
    for (const std::vector<SettledGifts>& list : space.Lists) {
      for (const SettledGifts& gifts : list) {
        // No giver gives to itself, so its own part may go before its gifts.
        for (; kept < last && kept <= static_cast<int>(gifts.Giver); ++kept) {
          received[kept] = ExtendedAdd(received[kept], state.GiftMatrix.Row(kept).Kept);
        }
        for (std::uint32_t k = 0; k < gifts.Count; ++k) {
          // One unsigned comparison: receivers below `first` wrap around to large numbers.
          const AgentIndex c = gifts.Receiver[k];
          if (static_cast<AgentIndex>(c - low) < span) {
            received[c] = ExtendedAdd(received[c], gifts.Unit);
          }
        }
      }
    }
    for (; kept < last; ++kept) {
      received[kept] = ExtendedAdd(received[kept], state.GiftMatrix.Row(kept).Kept);
    }
    AddWeightedReceipts(state, first, last);
  });
}

}  // namespace zantrel
