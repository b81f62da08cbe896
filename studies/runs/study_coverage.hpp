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
// A study here is a batch's settings, or a sweep, or the rows of the common layout, with its first
// seed; its runs are taken to be
// runs 0 to the highest run seen at every point from 0 to the highest point seen. Commands that
// merge parts (summarize, and any that draws from them) feed it every row and report its problems.
class StudyCoverage {
 public:
  void Add(const std::string& file, const StudyRow& row);
  // One line per study with runs missing or doubled; none when every study is whole.
  std::vector<std::string> Problems() const;

 private:
  // One row as coverage sees it. The rows themselves are kept, not a table as large as the
  // numbers in them, so that memory follows the rows a file holds whatever run it names.
  struct Sighting {
    std::int64_t Point;
    std::int64_t Run;
    std::uint32_t Order;  // of the row among the study's, so that "first seen" is the first read
    std::uint16_t File;
    // The settings the row names, by their order of first sight: rows of the common layout that
    // share a point and run but not their settings are of studies stacked together, not one run
    // given twice.
    std::uint32_t Settings;
  };
  struct Study {
    bool Sweep = false;  // an older layout's sweep; rows of the common layout tell by their points
    std::string Description;
    std::uint64_t FirstSeed = 0;
    std::int64_t Runs = 0;    // the highest run seen + 1
    std::int64_t Points = 0;  // the highest point seen + 1
    std::vector<Sighting> Seen;
    std::map<std::string, std::uint32_t> SettingsIndex;
  };
  std::string Report(Study study) const;

  std::map<std::pair<std::string, std::uint64_t>, Study> studies_;
  std::vector<std::string> files_;
  std::vector<std::uint8_t> filePoints_;  // by file: 1 when it holds point 0 alone
};

}  // namespace zantrel::studies
