#pragma once

// The engine and the reference model compared run by run: a case is settings on top of the
// defaults and the seeds to run them with; the tables of cases are in files by what they cover.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "model_settings.hpp"

namespace zantrel {

struct ComparisonCase {
  std::string name;
  std::vector<SettingAssignment> settings;  // on top of the defaults
  int roundLimit;
  std::vector<std::uint64_t> seeds;
  // A stop rule that must end at least one seed's run, so that the case reaches the edge it is
  // there for; 0 when the case has no such aim.
  unsigned mustStopBy = 0;
  // Both keep the observers' views even where reputations are public.
  bool keepViews = false;
};

void PrintTo(const ComparisonCase& c, std::ostream* out);

// Runs each seed of a case through the engine and the reference and compares what they show.
class EngineMatchesReference : public testing::TestWithParam<ComparisonCase> {};

// A case's test is named by the case.
std::string CaseName(const testing::TestParamInfo<ComparisonCase>& info);

inline const std::vector<std::uint64_t> ThreeSeeds = {1, 20250101, 987654321};
inline const std::vector<std::uint64_t> FourSeeds = {7, 42, 31337, 4000000007};

}  // namespace zantrel
