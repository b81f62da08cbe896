#include <gtest/gtest.h>

#include <string>

#include "run_summary.hpp"
#include "stop_rules.hpp"

namespace zantrel::studies {
namespace {

// Every stop rule the model has is told in words of its own, never by its bare name; rules that
// held together are all told.
TEST(StopWordsTest, EveryRuleHasItsOwnWords) {
  ModelSettings settings;
  settings.RoundLimit = 300;
  for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
    const std::string words = StopRulesInWords(settings, 1u << bit);
    SCOPED_TRACE(std::string(StopRuleNames[bit]));
    EXPECT_EQ(words.find("the stop rule "), std::string::npos) << words;
    EXPECT_FALSE(words.empty());
  }
  EXPECT_EQ(StopRulesInWords(settings, StopRoundLimit),
            "the round limit of 300 rounds was reached");
  EXPECT_EQ(StopRulesInWords(settings, StopSteady | StopRoundLimit),
            "the strategy counts were unchanged at two round ends in a row; and the round limit "
            "of 300 rounds was reached");
}

}  // namespace
}  // namespace zantrel::studies
