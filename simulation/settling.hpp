#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "extended.hpp"
#include "run_state.hpp"
#include "standing.hpp"
#include "strategy.hpp"
#include "worker_team.hpp"

namespace zantrel {

// Ends an iteration: what each agent gave, its standing at the four levels, the gifts multiplied
// by the benefit and the weighted payoffs.
void SettleIteration(RunState& state);

// Working space of the settling shared among threads, kept between iterations so that its lists
// keep their room. Part k of the team settles the givers of one range of agents and owns the
// columns of another. The terms of part p's givers in part q's columns go to a list of their
// own in ascending order of giver, what a giver keeps among them at its place; so part q adds up
// its columns from the lists to it in order of p, term by term, in the order one thread adds them.
//
// A list is a sequence of runs of 32-bit words, a run the terms of one giver of one value: the
// value (a gift multiplied by the benefit, or what the giver keeps) in two words, low half first,
// then the columns it is added to, the last of them marked by its top bit. A giver's eight gifts
// take two runs of 24 bytes at most between two parts, where pairs of column and value would
// take 128: the lists are most of what the threads pass to one another.
class SharedSettling {
 public:
  // Starts an iteration for `parts` parts: part k settles the givers giverBounds[k]..
  // giverBounds[k+1]-1 and owns the columns columnBounds[k]..columnBounds[k+1]-1 (each
  // consecutive, ascending ranges that cover 1..N).
  void Begin(int parts, const std::vector<int>& giverBounds, const std::vector<int>& columnBounds);

  // Adds one part's givers, each as soon as its row is written, in ascending order.
  class Writer {
   public:
    Writer(SharedSettling& space, int part);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    // What the giver gave, the levels that reaches, what it keeps and each of its gifts,
    // multiplied by the benefit, in the list of the part that owns the receiver.
    void Settle(RunState& state, int giver) {
      GiftRow& row = state.GiftMatrix.Row(giver);
      // Written only when they change, which they seldom do from one iteration to the next: the
      // other threads read them, and a write would take the line from their caches.
      const double total = row.RunningTotal[row.Count];
      if (state.GivenTotal[giver] != total) state.GivenTotal[giver] = total;
      if (state.Reached[giver] != row.Reached) state.Reached[giver] = row.Reached;
      // Adding +0.0 changes no sum of non-negative terms, so a giver that keeps nothing adds
      // nothing to its own column.
      if (row.Kept != 0.0) Keep(giver, row.Kept);
      if (row.Count == 0) return;
      const double unit = ExtendedMultiply(row.Unit, state.Settings.Benefit);
      row.Unit = unit;
      // The receivers ascend, and so do the parts that own them: one run a part. The receivers
      // of a part are counted rather than searched, which takes no branch that depends on them.
      const int count = row.Count;
      // Room after the receivers, so that the copy of any run's eight reads within the array.
      std::array<AgentIndex, 2 * MaxRecipients> receivers{};
      std::copy_n(row.Receiver.begin(), MaxRecipients, receivers.begin());
      int owner = OwnerOf(receivers[0], 0);
      const int lastOwner = OwnerOf(receivers[count - 1], owner);
      int begin = 0;
      for (; owner <= lastOwner; ++owner) {
        const AgentIndex bound = columnBounds_[owner + 1];
        int end = 0;
        for (int k = 0; k < MaxRecipients; ++k) {
          end += static_cast<int>((k < count) & (receivers[k] < bound));
        }
        if (end > begin) Add(owner, unit, &receivers[begin], end - begin);
        begin = end;
      }
    }

    // A giver whose row, total and levels have not changed since it was last settled, that keeps
    // `kept` and gives nothing.
    void Keep(int giver, double kept) {
      const auto self = static_cast<AgentIndex>(giver);
      keepOwner_ = OwnerOf(self, keepOwner_);  // the givers ascend
      Cursor& cursor = cursors_[static_cast<std::size_t>(keepOwner_)];
      // Consecutive agents that keep the same, like a block of NonCoop agents, share one run:
      // no term of another giver can come between theirs.
      if (cursor.Keeping && cursor.Kept == kept && cursor.Next[-1] == ((self - 1) | LastOfRun) &&
          cursor.Next != cursor.End) {
        cursor.Next[-1] = self - 1;
        *cursor.Next++ = self | LastOfRun;
        return;
      }
      const std::array<AgentIndex, MaxRecipients> columns{self};
      Add(keepOwner_, kept, columns.data(), 1);
      cursor.Keeping = true;
      cursor.Kept = kept;
    }

   private:
    // The part that owns the column of `agent`, found from the part `from` up.
    int OwnerOf(AgentIndex agent, int from) const {
      while (agent >= columnBounds_[from + 1]) ++from;
      return from;
    }
    // `columns` holds at least MaxRecipients entries, of which the first `count` are used.
    void Add(int owner, double value, const AgentIndex* columns, int count) {
      Cursor& cursor = cursors_[static_cast<std::size_t>(owner)];
      if (cursor.End - cursor.Next < 2 + MaxRecipients) Grow(cursor, owner);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      std::uint32_t* next = cursor.Next;
      next[0] = static_cast<std::uint32_t>(bits);
      next[1] = static_cast<std::uint32_t>(bits >> 32);
      // All eight are copied, of which `count` are kept: a copy of fixed length is a few moves.
      std::copy_n(columns, MaxRecipients, next + 2);
      next[1 + count] |= LastOfRun;
      cursor.Next = next + 2 + count;
      cursor.Keeping = false;
    }
    struct Cursor {
      std::uint32_t* Next;
      std::uint32_t* End;
      bool Keeping;  // the last run is what an agent keeps, `Kept`
      double Kept;
    };
    void Grow(Cursor& cursor, int owner);

    SharedSettling& space_;
    int part_;
    const AgentIndex* columnBounds_;  // as unsigned, to compare with the receivers
    std::vector<Cursor> cursors_;
    int keepOwner_ = 0;  // the part that owns the column of the last giver that kept something
  };

  // Every part's share of the rest: the standing of its givers, and its columns added up and the
  // weighted payoffs of their agents. After every giver has been settled.
  void SettleReceivers(RunState& state, WorkerTeam& team);

 private:
  // A list's room is kept from iteration to iteration; `Size` says how much of it is in use. Apart
  // from one another, so that two threads adding to their lists never share a cache line.
  struct alignas(64) TermList {
    std::vector<std::uint32_t> Room;
    std::size_t Size = 0;
  };
  // Marks the last column of a run; agent indices stay below it.
  static constexpr std::uint32_t LastOfRun = 0x80000000u;
  static_assert(MaxAgents < LastOfRun);
  TermList& List(int from, int to) { return lists_[static_cast<std::size_t>(from * parts_ + to)]; }

  int parts_ = 0;
  std::vector<int> giverBounds_;
  std::vector<AgentIndex> columnBounds_;
  std::vector<TermList> lists_;  // [from * parts + to]
};

// The whole settling on the team's threads, with the same result to the last bit as on one, the
// parts split as SharedSettling::Begin has them.
void SettleIteration(RunState& state, WorkerTeam& team, const std::vector<int>& giverBounds,
                     const std::vector<int>& columnBounds, SharedSettling& space);

}  // namespace zantrel
