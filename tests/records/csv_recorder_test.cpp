#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "csv_recorder.hpp"
#include "run_outcome.hpp"

namespace zantrel {
namespace {

// A stream that keeps the first `limit` bytes and then refuses every write with ENOSPC, as a
// disk that fills up does; it counts the refused writes.
class FillingStream {
 public:
  explicit FillingStream(std::size_t limit) : limit_(limit) {
    file_ = fopencookie(this, "w", {nullptr, &FillingStream::Write, nullptr, nullptr});
    std::setvbuf(file_, nullptr, _IOFBF, 4096);
  }
  ~FillingStream() { std::fclose(file_); }
  std::FILE* Stream() const { return file_; }
  int Refused() const { return refused_; }
  const std::string& Kept() const { return kept_; }

 private:
  static ssize_t Write(void* cookie, const char* bytes, std::size_t size) {
    auto& stream = *static_cast<FillingStream*>(cookie);
    if (stream.kept_.size() + size > stream.limit_) {
      ++stream.refused_;
      errno = ENOSPC;
      return -1;
    }
    stream.kept_.append(bytes, size);
    return static_cast<ssize_t>(size);
  }

  std::size_t limit_;
  std::string kept_;
  int refused_ = 0;
  std::FILE* file_;
};

// 400 rounds of one iteration with no stop rule but the limit: about a quarter of a megabyte of
// CSV.
ModelSettings LongRun() {
  ModelSettings settings;
  settings.Iterations = 1;
  settings.StopRules = 0;
  settings.RoundLimit = 400;
  return settings;
}

// A failed write ends the run at the row it cut, with the stream's error, instead of going on
// to a file that ends in a cut row; a stream that takes everything gets every row.
TEST(CsvRecorderTest, AFailedWriteStopsTheRunWithItsError) {
  std::string whole;
  {
    FillingStream stream(SIZE_MAX);
    CsvRecorder recorder(stream.Stream(), true, true);
    studies::RunSeeded(LongRun(), 1, &recorder);
    std::fflush(stream.Stream());
    whole = stream.Kept();
  }
  ASSERT_GT(whole.size(), 200000u);
  ASSERT_EQ(std::count(whole.begin(), whole.end(), '\n'), 402);

  struct Case {
    const char* name;
    std::size_t limit;
  };
  const Case cases[] = {
      {"the first write", 0},
      {"the middle of the file", whole.size() / 2},
      {"the last full buffer", whole.size() - 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillingStream stream(c.limit);
    CsvRecorder recorder(stream.Stream(), true, true);
    try {
      studies::RunSeeded(LongRun(), 1, &recorder);
      ADD_FAILURE() << "the run ended as if its CSV were whole";
    } catch (const CsvWriteError& error) {
      EXPECT_EQ(error.Error(), ENOSPC);
      EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos)
          << error.what();
    }
    // The run stopped at once: one refused flush, not one per row still to come.
    EXPECT_EQ(stream.Refused(), 1);
    EXPECT_EQ(whole.compare(0, stream.Kept().size(), stream.Kept()), 0);
  }
}

// The same for real streams whose writes fail: a full device and a stream open for reading.
TEST(CsvRecorderTest, StreamsThatCannotBeWrittenAreReported) {
  struct Case {
    const char* path;
    const char* mode;
    int error;
  };
  for (const Case c : {Case{"/dev/full", "w", ENOSPC}, Case{"/dev/null", "r", EBADF}}) {
    SCOPED_TRACE(c.path);
    std::FILE* file = std::fopen(c.path, c.mode);
    ASSERT_NE(file, nullptr);
    CsvRecorder recorder(file, true, true);
    try {
      studies::RunSeeded(LongRun(), 1, &recorder);
      ADD_FAILURE() << "the run ended as if its CSV were written";
    } catch (const CsvWriteError& error) {
      EXPECT_EQ(error.Error(), c.error);
    }
    std::fclose(file);
  }
}

}  // namespace
}  // namespace zantrel
