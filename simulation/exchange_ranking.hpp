#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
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

// The same order, entry for entry, found with a tree of maxima. Pass i of the exchange sort
// carries the entry at i along: at each later position holding a strictly greater payoff the two
// swap, and the greater one goes on. Between two such positions nothing happens, so the pass is
// the chain of "first position after p with a payoff above the carried one", which the tree finds
// in log N steps. A pass costs log N for each swap it makes instead of N - i comparisons.
class ExchangeRanking {
 public:
  void Sort(std::vector<RankEntry>& ranking) {
    const int agents = static_cast<int>(ranking.size()) - 1;
    leaves_ = 1;
    while (leaves_ < agents + 1) leaves_ *= 2;
    maximum_.assign(2 * static_cast<std::size_t>(leaves_), Lowest);
    for (int k = 1; k <= agents; ++k) maximum_[leaves_ + k] = ranking[k].Payoff;
    for (int node = leaves_ - 1; node >= 1; --node) {
      maximum_[node] = std::max(maximum_[2 * node], maximum_[2 * node + 1]);
    }
    RankEntry* entry = ranking.data();
    for (int i = 1; i < agents; ++i) {
      RankEntry carried = entry[i];
      int at = i;
      for (;;) {
        const int j = FirstAbove(at, carried.Payoff);
        if (j < 0) break;
        std::swap(carried, entry[j]);
        Set(j, entry[j].Payoff);
        at = j;
      }
      // Position i is final; later passes look only after their own start.
      entry[i] = carried;
    }
  }

 private:
  static constexpr double Lowest = -std::numeric_limits<double>::infinity();

  void Set(int position, double payoff) {
    std::size_t node = static_cast<std::size_t>(leaves_ + position);
    maximum_[node] = payoff;
    for (node /= 2; node >= 1; node /= 2) {
      const double larger = std::max(maximum_[2 * node], maximum_[2 * node + 1]);
      if (maximum_[node] == larger) break;
      maximum_[node] = larger;
    }
  }

  // The first position after `after` whose payoff is strictly greater than `payoff`, or -1.
  int FirstAbove(int after, double payoff) const {
    std::size_t node = static_cast<std::size_t>(leaves_ + after);
    // Up until a right sibling holds a greater payoff, then down to its leftmost such leaf.
    for (;;) {
      if (node == 1) return -1;
      if ((node & 1) == 0 && maximum_[node + 1] > payoff) {
        ++node;
        break;
      }
      node /= 2;
    }
    while (node < static_cast<std::size_t>(leaves_)) {
      node *= 2;
      if (!(maximum_[node] > payoff)) ++node;
    }
    return static_cast<int>(node) - leaves_;
  }

  int leaves_ = 1;
  std::vector<double> maximum_;
};

}  // namespace zantrel
