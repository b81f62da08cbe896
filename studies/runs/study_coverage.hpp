#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "outcome_reader.hpp"
#include "record_sorter.hpp"

namespace zantrel::studies {

// Which runs of each study the CSVs being merged hold, so that a part left out or given twice
// (a missing --shard, a CSV named twice) is told rather than summarized as if it were the study.
// A study here is a batch's settings, or a sweep, or the rows of the common layout, with its first
// seed; its runs are taken to be
// runs 0 to the highest run seen at every point from 0 to the highest point seen. Commands that
// merge parts (summarize, and any that draws from them) feed it every row and report its problems.
class StudyCoverage {
 public:
  // Rows beyond what memory holds go to `scratch` (see RecordSorter), so that memory stays the
  // same whatever the number of rows.
  explicit StudyCoverage(ScratchStreams scratch = {}, std::size_t memory = DefaultSorterMemory);
  void Add(const std::string& file, const StudyRow& row);
  // One line per study with runs missing or doubled; none when every study is whole.
  std::vector<std::string> Problems() const;

 private:
  struct Study {
    bool Sampled = false;  // sampled rounds: "samples" numbered through the study
    bool Sweep = false;  // an older layout's sweep; rows of the common layout tell by their points
    std::string Description;
    std::uint64_t FirstSeed = 0;
    std::int64_t Runs = 0;    // the highest run seen + 1
    std::int64_t Points = 0;  // the highest point seen + 1
  };
  struct Walk;
  std::string Report(const Study& study, const Walk& walk) const;

  // Each row as (point, run) and, in the record, its study, its file and the settings it names,
  // in the study's order: rows of the common layout that share a point and run but not their
  // settings are of studies stacked together, not one run given twice.
  mutable RecordSorter seen_;
  // Keys of settings kept once, at most so many, each named in the records by its place.
  static constexpr std::size_t ListedKeys = 4096;
  std::unordered_map<std::string, std::uint32_t> keys_;
  std::vector<std::string> keyTexts_;
  std::map<std::pair<std::string, std::uint64_t>, std::uint32_t> studyIndex_;
  std::vector<Study> studies_;
  std::vector<std::string> files_;
  std::vector<std::uint8_t> filePoints_;  // by file: 1 when it holds point 0 alone
};

}  // namespace zantrel::studies
