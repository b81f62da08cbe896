#include "settling.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "extended.hpp"

namespace zantrel {

namespace {

// The standing and the weighted payoffs below serve both the settling on one thread, which takes
// the whole range of agents, and each part of the shared settling: inlined into each, so that the
// single thread runs the loops it ran before the steps were shared.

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

void SharedSettling::Begin(int parts, const std::vector<int>& giverBounds,
                           const std::vector<int>& columnBounds) {
  parts_ = parts;
  giverBounds_ = giverBounds;
  columnBounds_.assign(columnBounds.begin(), columnBounds.end());
  lists_.resize(static_cast<std::size_t>(parts) * static_cast<std::size_t>(parts));
}

SharedSettling::Writer::Writer(SharedSettling& space, int part)
    : space_(space), part_(part), columnBounds_(space.columnBounds_.data()) {
  cursors_.resize(static_cast<std::size_t>(space.parts_));
  for (int to = 0; to < space.parts_; ++to) {
    std::vector<std::uint32_t>& room = space.List(part, to).Room;
    cursors_[static_cast<std::size_t>(to)] = {room.data(), room.data() + room.size(), false, 0.0};
  }
}

SharedSettling::Writer::~Writer() {
  for (int to = 0; to < space_.parts_; ++to) {
    TermList& list = space_.List(part_, to);
    list.Size =
        static_cast<std::size_t>(cursors_[static_cast<std::size_t>(to)].Next - list.Room.data());
  }
}

void SharedSettling::Writer::Grow(Cursor& cursor, int owner) {
  std::vector<std::uint32_t>& room = space_.List(part_, owner).Room;
  const auto used = static_cast<std::size_t>(cursor.Next - room.data());
  room.resize(std::max<std::size_t>(16384, 2 * room.size()));
  cursor.Next = room.data() + used;
  cursor.End = room.data() + room.size();
}

void SharedSettling::SettleReceivers(RunState& state, WorkerTeam& team) {
  team.Split([&](int part) {
    const auto k = static_cast<std::size_t>(part);
    SetStanding(state, giverBounds_[k], giverBounds_[k + 1]);
    const auto first = static_cast<int>(columnBounds_[k]);
    const auto last = static_cast<int>(columnBounds_[k + 1]);
    double* received = state.Received.data();
    std::fill(received + first, received + last, 0.0);
    for (int from = 0; from < parts_; ++from) {
      const TermList& list = List(from, part);
      const std::uint32_t* word = list.Room.data();
      const std::uint32_t* const end = word + list.Size;
      while (word != end) {
        const std::uint64_t bits = word[0] | std::uint64_t{word[1]} << 32;
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        word += 2;
        std::uint32_t column = 0;
        do {
          column = *word++;
          double& sum = received[column & ~LastOfRun];
          sum = ExtendedAdd(sum, value);
        } while ((column & LastOfRun) == 0);
      }
    }
    AddWeightedReceipts(state, first, last);
  });
}

void SettleIteration(RunState& state, WorkerTeam& team, const std::vector<int>& giverBounds,
                     const std::vector<int>& columnBounds, SharedSettling& space) {
  space.Begin(team.Size(), giverBounds, columnBounds);
  team.Split([&](int part) {
    SharedSettling::Writer writer(space, part);
    const int first = giverBounds[static_cast<std::size_t>(part)];
    const int last = giverBounds[static_cast<std::size_t>(part) + 1];
    for (int giver = first; giver < last; ++giver) writer.Settle(state, giver);
  });
  space.SettleReceivers(state, team);
}

}  // namespace zantrel
