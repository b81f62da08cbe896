#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

// A random source that hands out a script of numbers and checks each request against it: an
// integer request must come with the range the script expects, a real request where a real is
// scripted. Running out of script, or a request of the wrong kind or range, fails the test.
class ScriptedRandom {
 public:
  struct Draw {
    bool IsReal;
    int Range;  // expected n of an integer request; 0 accepts any range
    int Integer;
    double Real;
  };

  // An integer draw `value` from the range 0..range-1.
  ScriptedRandom& Int(int range, int value) {
    script_.push_back({false, range, value, 0.0});
    return *this;
  }
  // Integer draws without a fixed range.
  ScriptedRandom& Ints(std::initializer_list<int> values) {
    for (int v : values) script_.push_back({false, 0, v, 0.0});
    return *this;
  }
  ScriptedRandom& Real(double value) {
    script_.push_back({true, 0, 0, value});
    return *this;
  }

  int UniformInt(int n) {
    ranges_.push_back(n);
    if (script_.empty() || script_.front().IsReal) {
      ADD_FAILURE() << "unexpected integer request over 0.." << n - 1;
      return 0;
    }
    const Draw draw = script_.front();
    script_.pop_front();
    if (draw.Range != 0) {
      EXPECT_EQ(n, draw.Range) << "integer request over the wrong range";
    }
    EXPECT_GE(draw.Integer, 0);
    EXPECT_LT(draw.Integer, n) << "scripted value outside the requested range";
    return draw.Integer;
  }

  double UniformReal() {
    ranges_.push_back(-1);
    if (script_.empty() || !script_.front().IsReal) {
      ADD_FAILURE() << "unexpected real request";
      return 0.0;
    }
    const double value = script_.front().Real;
    script_.pop_front();
    return value;
  }

  bool Exhausted() const { return script_.empty(); }
  // The ranges of all requests so far, -1 for a real.
  const std::vector<int>& Requests() const { return ranges_; }

 private:
  std::deque<Draw> script_;
  std::vector<int> ranges_;
};
