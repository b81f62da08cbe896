#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "outcome_reader.hpp"
#include "record_sorter.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

// The rows of study CSVs gathered by the point they belong to, whatever order they come in: each
// row is kept as its point, its study and its outcome (about 300 bytes), in memory up to `memory`
// bytes and beyond that in `scratch` (see RecordSorter), so that memory stays the same whatever
// the number of rows or points. The points are then handed out one after another, as often as
// asked.
class PointRows {
 public:
  explicit PointRows(ScratchStreams scratch = {}, std::size_t memory = DefaultSorterMemory);

  void Add(const StudyRow& row);
  std::uint64_t Rows() const { return rows_; }

  // A point of the rows: its index and settings, the statistics of its runs, whether its rows
  // named their study and when its first row was read (from 0).
  using Visitor = std::function<void(const PointSummary& point, bool named, std::uint64_t first)>;
  // The points in order of their index; points of one index (studies stacked together) in the
  // order first read. Points are told apart by their index and their settings, as PointKey does.
  void Visit(const Visitor& visit) const;

 private:
  // Keys of settings kept once, at most so many, each named in the rows by its place.
  static constexpr std::size_t ListedKeys = 4096;
  mutable RecordSorter sorted_;
  std::uint64_t rows_ = 0;
  std::unordered_map<std::string, std::uint32_t> keys_;
  std::vector<std::string> keyTexts_;
  std::string bytes_;
};

}  // namespace zantrel::studies
