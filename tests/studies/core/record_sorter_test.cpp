// Records sorted by key in bounded memory: what comes out is a stable sort of what went in,
// whether it stayed in memory, went to scratch in a few runs or in so many that they are merged
// in rounds; memory holds no more than it is given (the runs written tell).
#include "record_sorter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zantrel::studies {
namespace {

struct Made {
  int Streams = 0;
};

ScratchStreams StringStreams(Made& made) {
  return [&made] {
    ++made.Streams;
    return std::unique_ptr<std::iostream>(std::make_unique<std::stringstream>());
  };
}

TEST(RecordSorterTest, VisitsAStableSortOfTheRecordsWhateverTheMemory) {
  struct Case {
    const char* name;
    bool scratch;
    std::size_t memory;
    std::size_t leastRuns;  // sorted runs written to scratch, at least
  };
  const Case cases[] = {
      {"in memory", false, 64, 0},
      {"a few runs", true, 64 << 10, 2},
      {"runs merged in rounds", true, 2 << 10, 100},
  };
  // Records of every size up to a few kilobytes, many of one key, in no order.
  std::mt19937_64 random(5);
  std::vector<std::pair<std::uint64_t, std::string>> records;
  for (int k = 0; k < 4000; ++k) {
    const std::uint64_t key = random() % 300;
    std::string record = std::to_string(k) + ":";
    record.resize(record.size() + random() % (k % 97 == 0 ? 5000 : 40), 'x');
    records.emplace_back(key, record);
  }
  std::vector<std::pair<std::uint64_t, std::string>> expected = records;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Made made;
    RecordSorter sorter(c.scratch ? StringStreams(made) : ScratchStreams(), c.memory);
    for (const auto& [key, record] : records) sorter.Add(key, record);
    EXPECT_EQ(sorter.Count(), records.size());
    EXPECT_GE(sorter.Spilled(), c.leastRuns);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::pair<std::uint64_t, std::string>> visited;
      sorter.Visit([&](std::uint64_t key, std::string_view record) {
        visited.emplace_back(key, std::string(record));
      });
      EXPECT_EQ(visited, expected);
    }
    EXPECT_EQ(made.Streams, c.scratch ? 1 : 0);
  }
}

TEST(RecordSorterTest, AScratchStreamThatFailsIsAnErrorNotLostRecords) {
  struct Case {
    const char* name;
    ScratchStreams scratch;
  };
  const Case cases[] = {
      {"none made", [] { return std::unique_ptr<std::iostream>(); }},
      {"one that fails",
       [] {
         auto stream = std::make_unique<std::stringstream>();
         stream->setstate(std::ios::badbit);
         return std::unique_ptr<std::iostream>(std::move(stream));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordSorter sorter(c.scratch, 16);
    EXPECT_THROW(
        {
          for (int k = 0; k < 10; ++k) sorter.Add(k, "a record longer than the memory");
          sorter.Visit([](std::uint64_t, std::string_view) {});
        },
        std::runtime_error);
  }
}

}  // namespace
}  // namespace zantrel::studies
