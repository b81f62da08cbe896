#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "outcome_reader.hpp"

namespace zantrel::studies {

// Which runs of each study the CSVs being merged hold, so that a part left out or given twice
// (a missing --shard, a CSV named twice) is told rather than summarized as if it were the study.
// A study here is a batch's settings, or a sweep, with its first seed; its runs are taken to be
// runs 0 to the highest run seen at every point from 0 to the highest point seen. Commands that
// merge parts (summarize, and any that draws from them) feed it every row and report its problems.
class StudyCoverage {
 public:
  void Add(const std::string& file, const StudyRow& row);
  // One line per study with runs missing or doubled; none when every study is whole.
  std::vector<std::string> Problems() const;

 private:
  struct Study {
    bool Sweep = false;
    std::string Description;
    std::uint64_t FirstSeed = 0;
    std::int64_t Runs = 0;  // the highest run seen + 1
    // By point and run: how often it was seen (up to 255) and the file it was first seen in.
    std::vector<std::vector<std::uint8_t>> Seen;
    std::vector<std::vector<std::uint16_t>> FirstFile;
  };
  std::string Report(const Study& study) const;

  std::map<std::pair<std::string, std::uint64_t>, Study> studies_;
  std::vector<std::string> files_;
};

}  // namespace zantrel::studies
