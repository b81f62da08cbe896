#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zantrel::studies {

// Makes an empty stream to write and read back, for what a study keeps aside while it runs (a
// temporary file the front end opens and removes); an empty function keeps everything in memory.
using ScratchStreams = std::function<std::unique_ptr<std::iostream>()>;

// How much a RecordSorter holds in memory before it writes its records to scratch.
inline constexpr std::size_t DefaultSorterMemory = std::size_t{16} << 20;

// Records (byte strings) sorted by a 64-bit key, records of one key in the order they were added,
// in bounded memory: records are kept in memory up to `memory` bytes, then sorted and written to
// a scratch stream as one sorted run, and the runs are merged when the records are visited. So
// memory stays the same whatever the number of records; only the scratch stream grows (by about
// the records' bytes). Without scratch streams everything stays in memory.
class RecordSorter {
 public:
  explicit RecordSorter(ScratchStreams scratch = {}, std::size_t memory = DefaultSorterMemory);
  ~RecordSorter();
  RecordSorter(RecordSorter&&) noexcept;
  RecordSorter& operator=(RecordSorter&&) noexcept;

  void Add(std::uint64_t key, std::string_view record);
  std::uint64_t Count() const { return count_; }
  // Hands every record to `visit` in order; it may be called again, for another pass. Throws
  // std::runtime_error when the scratch stream fails.
  void Visit(const std::function<void(std::uint64_t key, std::string_view record)>& visit);
  // The sorted runs written to scratch so far.
  std::size_t Spilled() const { return runs_.size(); }

 private:
  struct Entry {
    std::uint64_t Key;
    std::size_t Offset, Size;
  };
  struct Run {
    std::uint64_t Start = 0, Bytes = 0;
  };
  void Spill();
  // Writes `block` after what the scratch holds and empties it.
  void WriteAtEnd(std::string& block);
  // Merges `runs` in order into `visit`.
  void Merge(const std::vector<Run>& runs,
             const std::function<void(std::uint64_t, std::string_view)>& visit);

  ScratchStreams makeScratch_;
  std::size_t memory_;
  std::unique_ptr<std::iostream> scratch_;
  std::uint64_t end_ = 0;  // of what the scratch holds
  std::vector<Run> runs_;
  std::string held_;
  std::vector<Entry> entries_;
  bool sorted_ = true;
  std::uint64_t count_ = 0;
};

}  // namespace zantrel::studies
