#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zantrel::studies {

// The seeds of a study's runs as ranges of consecutive seeds, merged whatever order the runs come
// in, so that parts of a study read one after another (interleaved shards, say) end as the one
// range they make. What is kept grows with the gaps between the seeds, at most with the runs,
// never with the seeds' values.
class SeedSet {
 public:
  void Add(std::uint64_t seed);

  // Runs whose seed was already in the set.
  std::uint64_t Repeated() const { return repeated_; }
  // first -> last of each range, ascending.
  const std::map<std::uint64_t, std::uint64_t>& Ranges() const { return ranges_; }

  // "seeds 1..200", "seed ranges 1..5, 9", "12 seed ranges from 1 to 400", each followed by
  // "; N runs repeat a seed already counted" when some did; empty for no seeds.
  std::string Text() const;

  friend bool operator==(const SeedSet&, const SeedSet&) = default;

 private:
  std::map<std::uint64_t, std::uint64_t> ranges_;
  std::uint64_t repeated_ = 0;
};

}  // namespace zantrel::studies
