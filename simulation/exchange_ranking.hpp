#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zantrel {

struct RankEntry {
  double Payoff;
  int Agent;
};

// The exchange sort of the round end: for i = 1..N-1 and j = i+1..N, entries i and j swap when
// the payoff at j is strictly greater than the one at i. It takes N(N-1)/2 comparisons, which is
// nothing for a hundred agents and a quarter of an hour for a million.
inline void ExchangeSort(std::vector<RankEntry>& ranking) {
  const int agents = static_cast<int>(ranking.size()) - 1;
  RankEntry* entry = ranking.data();
  for (int i = 1; i < agents; ++i) {
    for (int j = i + 1; j <= agents; ++j) {
      if (entry[j].Payoff > entry[i].Payoff) std::swap(entry[i], entry[j]);
    }
  }
}

// The same order, entry for entry, in N log N steps. The payoffs end in descending order; what
// the exchange sort decides is the order within each set of equal payoffs, a class. It follows
// from two facts about a pass i of the sort, which carries the entry at i along and swaps it with
// every later entry of a strictly greater payoff, the greater one going on:
//
// - The entries of payoff v or more, taken alone, move exactly as the exchange sort moves that
//   subsequence: the first of them at or after i is always swapped in (or is at i), and from it on
//   the pass treats them as it would treat them alone. So the order of the class of v is the order
//   the exchange sort gives the least class of that subsequence.
// - In a sequence, the entries of the least payoff (zeros) move only when one stands at the
//   pass's own position i: it then goes to the first greater entry (a one) after it. Every pass
//   leaves a one at i. Reading the sequence as 1^g0 Z0 1 Z1 1 Z2 ... 1 Zm, with Zk runs of zeros,
//   the zeros therefore end in the order of a queue that starts as Z0 and, once for each later one,
//   moves its front to its back and then takes Zk at its back.
//
// For each class, the ones before a member are the entries of greater payoff at lower agent
// indices, counted with a Fenwick tree in descending order of payoff, and the queue is a treap
// whose rotations by many places cost log N.
class ExchangeRanking {
 public:
  void Sort(std::vector<RankEntry>& ranking) {
    const int agents = static_cast<int>(ranking.size()) - 1;
    // Descending payoff; within a class ascending agent index, the original order.
    std::vector<RankEntry> sorted(ranking.begin() + 1, ranking.end());
    std::sort(sorted.begin(), sorted.end(), [](const RankEntry& a, const RankEntry& b) {
      return a.Payoff > b.Payoff || (a.Payoff == b.Payoff && a.Agent < b.Agent);
    });
    // Positions in the input, 1..N, of every agent.
    std::vector<int> positionOf(static_cast<std::size_t>(agents) + 1);
    for (int k = 1; k <= agents; ++k) positionOf[ranking[k].Agent] = k;
    for (RankEntry& entry : sorted) entry.Agent = positionOf[entry.Agent];
    // From here on Agent holds the input position; the agents are looked up at the end.
    std::vector<RankEntry> input(ranking);

    fenwick_.assign(static_cast<std::size_t>(agents) + 1, 0);
    std::vector<int> ones;  // per member of a class: the greater entries before it
    std::vector<int> order;
    int out = 1;
    for (std::size_t first = 0; first < sorted.size();) {
      std::size_t last = first + 1;
      while (last < sorted.size() && sorted[last].Payoff == sorted[first].Payoff) ++last;
      // The members sort by input position within their class.
      std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(first),
                sorted.begin() + static_cast<std::ptrdiff_t>(last),
                [](const RankEntry& a, const RankEntry& b) { return a.Agent < b.Agent; });
      const int greater = static_cast<int>(first);
      ones.clear();
      for (std::size_t k = first; k < last; ++k) ones.push_back(Count(sorted[k].Agent - 1));
      ClassOrder(sorted, first, last, ones, greater, order);
      for (const int position : order) ranking[out++] = input[position];
      for (std::size_t k = first; k < last; ++k) Add(sorted[k].Agent);
      first = last;
    }
  }

 private:
  // The final order, as input positions, of the class sorted[first..last) whose members have
  // ones[k] greater entries before them, `greater` in all.
  void ClassOrder(const std::vector<RankEntry>& sorted, std::size_t first, std::size_t last,
                  const std::vector<int>& ones, int greater, std::vector<int>& order) {
    order.clear();
    const std::size_t size = last - first;
    if (size == 1 || ones.front() == ones.back()) {
      // One run of zeros: the queue turns once for each later one.
      for (std::size_t k = first; k < last; ++k) order.push_back(sorted[k].Agent);
      const auto turns = static_cast<std::size_t>(greater - ones.front()) % size;
      std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(turns), order.end());
      return;
    }
    nodes_.clear();
    int queue = Nil;
    int at = ones.front();
    for (std::size_t k = 0; k < size;) {
      // The run of zeros after `ones[k]` ones, joined at the back after the turns before it.
      const int count = ones[k];
      if (queue != Nil) queue = Rotate(queue, count - at);
      at = count;
      for (; k < size && ones[k] == count; ++k)
        queue = Merge(queue, NewNode(sorted[first + k].Agent));
    }
    queue = Rotate(queue, greater - at);
    InOrder(queue, order);
  }

  // The Fenwick tree of the input positions of greater entries.
  int Count(int position) const {
    int sum = 0;
    for (; position > 0; position -= position & -position) sum += fenwick_[position];
    return sum;
  }
  void Add(int position) {
    for (; position < static_cast<int>(fenwick_.size()); position += position & -position) {
      ++fenwick_[position];
    }
  }

  // An implicit treap: a sequence held as a tree ordered by place, balanced by random priorities
  // (which change nothing but the shape).
  static constexpr int Nil = -1;
  struct Node {
    int Value;
    std::uint32_t Priority;
    int Size;
    int Left;
    int Right;
  };

  int NewNode(int value) {
    priority_ ^= priority_ << 13;
    priority_ ^= priority_ >> 17;
    priority_ ^= priority_ << 5;
    nodes_.push_back({value, priority_, 1, Nil, Nil});
    return static_cast<int>(nodes_.size()) - 1;
  }
  int SizeOf(int node) const { return node == Nil ? 0 : nodes_[node].Size; }
  void Update(int node) {
    nodes_[node].Size = 1 + SizeOf(nodes_[node].Left) + SizeOf(nodes_[node].Right);
  }
  int Merge(int a, int b) {
    if (a == Nil) return b;
    if (b == Nil) return a;
    if (nodes_[a].Priority > nodes_[b].Priority) {
      nodes_[a].Right = Merge(nodes_[a].Right, b);
      Update(a);
      return a;
    }
    nodes_[b].Left = Merge(a, nodes_[b].Left);
    Update(b);
    return b;
  }
  // The first `count` places and the rest.
  std::pair<int, int> Split(int node, int count) {
    if (node == Nil) return {Nil, Nil};
    if (SizeOf(nodes_[node].Left) >= count) {
      const auto [left, right] = Split(nodes_[node].Left, count);
      nodes_[node].Left = right;
      Update(node);
      return {left, node};
    }
    const auto [left, right] = Split(nodes_[node].Right, count - SizeOf(nodes_[node].Left) - 1);
    nodes_[node].Right = left;
    Update(node);
    return {node, right};
  }
  // The front moved to the back `turns` times.
  int Rotate(int node, int turns) {
    const int size = SizeOf(node);
    const int places = size == 0 ? 0 : turns % size;
    if (places == 0) return node;
    const auto [front, back] = Split(node, places);
    return Merge(back, front);
  }
  void InOrder(int node, std::vector<int>& out) const {
    // Iterative, with a stack as deep as the tree.
    std::vector<int> stack;
    while (node != Nil || !stack.empty()) {
      while (node != Nil) {
        stack.push_back(node);
        node = nodes_[node].Left;
      }
      node = stack.back();
      stack.pop_back();
      out.push_back(nodes_[node].Value);
      node = nodes_[node].Right;
    }
  }

  std::vector<int> fenwick_;
  std::vector<Node> nodes_;
  std::uint32_t priority_ = 2463534242u;
};

}  // namespace zantrel
