/*
 * Checks the text Progress writes to a stream, once as a plain stream and once as a terminal. The
 * tests pass in their own times instead of sleeping, and Written reads back from the same
 * temporary file what was added since it last looked.
 */
#include "progress.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zantrel::outputs {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// What has been written to `file` since the last call.
class Written {
 public:
  explicit Written(std::FILE* file) : file_(file) {}
  std::string Next() {
    std::fflush(file_);
    std::string text;
    std::fseek(file_, offset_, SEEK_SET);
    // Reading up to EOF leaves the shared stream at its end, so the next progress text is appended
    // and does not overwrite what was read.
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    offset_ += static_cast<long>(text.size());
    return text;
  }

 private:
  std::FILE* file_;
  long offset_ = 0;
};

TEST(ProgressTest, APlainStreamGetsALineEveryFewSeconds) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  Written written(file);
  const auto start = Progress::Clock::time_point{} + 1h;
  Progress progress(100, file, false, start);

  progress.Update(10, start + 1s);
  EXPECT_EQ(written.Next(), "");
  // 25 runs in 5 s make 5.00 runs/s, and at that rate the 75 left take 15 s.
  progress.Update(25, start + 5s);
  EXPECT_EQ(written.Next(), "batch: 25/100 runs, 5.00 runs/s, about 15s left\n");
  progress.Update(30, start + 6s);
  EXPECT_EQ(written.Next(), "");
  progress.Finish(100, start + 20s);
  EXPECT_EQ(written.Next(), "batch: 100/100 runs, 5.00 runs/s, took 20s\n");
  std::fclose(file);
}

TEST(ProgressTest, ATerminalGetsABarRedrawnInPlace) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  Written written(file);
  const auto start = Progress::Clock::time_point{} + 1h;
  Progress progress(3000, file, true, start);

  progress.Update(1500, start + 100ms);
  EXPECT_EQ(written.Next(), "");
  // Half of the runs fill 15 of the 30 cells, and the 1500 left at 10 a second take 150 s.
  progress.Update(1500, start + 150s);
  const std::string bar = written.Next();
  EXPECT_THAT(bar, ::testing::StartsWith("\r[" + std::string(15, '#') + std::string(15, '.') +
                                         "] 1500/3000 runs, 10.00 runs/s, about 2m 30s left"));
  EXPECT_EQ(bar.find('\n'), std::string::npos);
  // 4000 s are 1 h 6 min 40 s, and the expected text drops the seconds.
  progress.Finish(3000, start + 4000s);
  const std::string last = written.Next();
  EXPECT_THAT(last, HasSubstr("[" + std::string(30, '#') + "] 3000/3000 runs"));
  EXPECT_THAT(last, HasSubstr("took 1h 06m"));
  EXPECT_EQ(last.back(), '\n');
  std::fclose(file);
}

}  // namespace
}  // namespace zantrel::outputs
