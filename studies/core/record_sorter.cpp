#include "record_sorter.hpp"

#include <algorithm>
#include <cstring>
#include <istream>
#include <queue>
#include <stdexcept>
#include <utility>

namespace zantrel::studies {

namespace {

// A record in scratch: its key, its size, its bytes; the process reads back what it wrote, so
// the numbers are in the host's own order.
constexpr std::size_t HeadBytes = sizeof(std::uint64_t) + sizeof(std::uint32_t);
// At most so many runs are merged at once; more are merged in groups into longer runs first, so
// that each run's read buffer keeps a useful size.
constexpr std::size_t MergeWidth = 64;
constexpr std::size_t WriteBlock = std::size_t{1} << 20;

[[noreturn]] void ScratchFailed() {
  throw std::runtime_error(
      "the records kept in the scratch file could not be written or read back");
}

void AppendRecord(std::string& out, std::uint64_t key, std::string_view record) {
  if (record.size() > UINT32_MAX) throw std::length_error("a record too large to sort");
  char head[HeadBytes];
  const auto size = static_cast<std::uint32_t>(record.size());
  std::memcpy(head, &key, sizeof key);
  std::memcpy(head + sizeof key, &size, sizeof size);
  out.append(head, HeadBytes);
  out.append(record);
}

// Reads one run of records back, a buffer at a time.
class RunCursor {
 public:
  RunCursor(std::iostream& scratch, std::uint64_t start, std::uint64_t bytes, std::size_t buffer)
      : scratch_(scratch), next_(start), end_(start + bytes), want_(buffer) {}

  // Moves to the next record; false at the end of the run.
  bool Advance() {
    at_ += size_;
    size_ = 0;
    if (!Have(HeadBytes)) return false;
    std::uint32_t size = 0;
    std::memcpy(&key_, buffer_.data() + at_, sizeof key_);
    std::memcpy(&size, buffer_.data() + at_ + sizeof key_, sizeof size);
    at_ += HeadBytes;
    if (!Have(size)) ScratchFailed();
    size_ = size;
    return true;
  }
  std::uint64_t Key() const { return key_; }
  std::string_view Record() const { return {buffer_.data() + at_, size_}; }

 private:
  // Whether `bytes` more are at hand, reading them in when they are not yet.
  bool Have(std::size_t bytes) {
    if (buffer_.size() - at_ >= bytes) return true;
    if (next_ == end_) {
      if (buffer_.size() != at_) ScratchFailed();  // a record cut short
      return false;
    }
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t kept = buffer_.size();
    const auto read = static_cast<std::size_t>(
        std::min<std::uint64_t>(end_ - next_, std::max(want_, bytes - kept)));
    buffer_.resize(kept + read);
    scratch_.clear();
    scratch_.seekg(static_cast<std::streamoff>(next_));
    if (!scratch_.read(buffer_.data() + kept, static_cast<std::streamsize>(read))) ScratchFailed();
    next_ += read;
    return buffer_.size() >= bytes;
  }

  std::iostream& scratch_;
  std::uint64_t next_, end_;
  std::size_t want_;
  std::string buffer_;
  std::size_t at_ = 0, size_ = 0;
  std::uint64_t key_ = 0;
};

}  // namespace

RecordSorter::RecordSorter(ScratchStreams scratch, std::size_t memory)
    : makeScratch_(std::move(scratch)), memory_(std::max<std::size_t>(memory, 1)) {}

RecordSorter::~RecordSorter() = default;
RecordSorter::RecordSorter(RecordSorter&&) noexcept = default;
RecordSorter& RecordSorter::operator=(RecordSorter&&) noexcept = default;

void RecordSorter::Add(std::uint64_t key, std::string_view record) {
  // Room for what is held at most, once: growing by doubling would hold twice as much.
  if (makeScratch_ && held_.capacity() < memory_) held_.reserve(memory_);
  if (!entries_.empty() && key < entries_.back().Key) sorted_ = false;
  entries_.push_back({key, held_.size(), record.size()});
  held_.append(record);
  ++count_;
  if (makeScratch_ && held_.size() + entries_.size() * sizeof(Entry) >= memory_) Spill();
}

void RecordSorter::Spill() {
  if (!sorted_) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.Key < b.Key; });
    sorted_ = true;
  }
  if (!scratch_) {
    scratch_ = makeScratch_();
    if (!scratch_ || !*scratch_) ScratchFailed();
  }
  const std::uint64_t start = end_;
  std::string block;
  for (const Entry& entry : entries_) {
    AppendRecord(block, entry.Key, std::string_view(held_).substr(entry.Offset, entry.Size));
    if (block.size() >= WriteBlock) WriteAtEnd(block);
  }
  WriteAtEnd(block);
  runs_.push_back({start, end_ - start});
  held_.clear();
  entries_.clear();
}

void RecordSorter::WriteAtEnd(std::string& block) {
  scratch_->clear();
  scratch_->seekp(static_cast<std::streamoff>(end_));
  if (!scratch_->write(block.data(), static_cast<std::streamsize>(block.size())) ||
      !scratch_->flush()) {
    ScratchFailed();
  }
  end_ += block.size();
  block.clear();
}

void RecordSorter::Merge(const std::vector<Run>& runs,
                         const std::function<void(std::uint64_t, std::string_view)>& visit) {
  const std::size_t buffer =
      std::max<std::size_t>(std::size_t{64} << 10, memory_ / (runs.size() + 1));
  std::vector<RunCursor> cursors;
  cursors.reserve(runs.size());
  // The next record of each run; ties by run, the earlier run holding the records added first.
  using Head = std::pair<std::uint64_t, std::size_t>;
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  for (const Run& run : runs) {
    cursors.emplace_back(*scratch_, run.Start, run.Bytes, buffer);
    if (cursors.back().Advance()) heads.emplace(cursors.back().Key(), cursors.size() - 1);
  }
  while (!heads.empty()) {
    const std::size_t k = heads.top().second;
    heads.pop();
    RunCursor& cursor = cursors[k];
    visit(cursor.Key(), cursor.Record());
    if (cursor.Advance()) heads.emplace(cursor.Key(), k);
  }
}

void RecordSorter::Visit(const std::function<void(std::uint64_t, std::string_view)>& visit) {
  if (runs_.empty()) {
    if (!sorted_) {
      std::stable_sort(entries_.begin(), entries_.end(),
                       [](const Entry& a, const Entry& b) { return a.Key < b.Key; });
      sorted_ = true;
    }
    for (const Entry& entry : entries_) {
      visit(entry.Key, std::string_view(held_).substr(entry.Offset, entry.Size));
    }
    return;
  }
  if (!entries_.empty()) Spill();
  std::string().swap(held_);
  std::vector<Entry>().swap(entries_);
  // Runs merged a group at a time into longer ones until few are left.
  while (runs_.size() > MergeWidth) {
    std::vector<Run> merged;
    for (std::size_t from = 0; from < runs_.size(); from += MergeWidth) {
      const std::vector<Run> group(
          runs_.begin() + static_cast<std::ptrdiff_t>(from),
          runs_.begin() + static_cast<std::ptrdiff_t>(std::min(runs_.size(), from + MergeWidth)));
      if (group.size() == 1) {
        merged.push_back(group.front());
        continue;
      }
      const std::uint64_t start = end_;
      std::string block;
      Merge(group, [&](std::uint64_t key, std::string_view record) {
        AppendRecord(block, key, record);
        if (block.size() >= WriteBlock) WriteAtEnd(block);
      });
      WriteAtEnd(block);
      merged.push_back({start, end_ - start});
    }
    runs_ = std::move(merged);
  }
  Merge(runs_, visit);
}

}  // namespace zantrel::studies
