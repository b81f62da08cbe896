#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_settings.hpp"
#include "random.hpp"
#include "reference_model.hpp"

namespace zantrel {
namespace {

// The reference checked on its own against payoffs that follow from the rules by hand, in
// populations where every agent ends the round with the same payoff. Nine agents make every
// giver's eight recipients all the others, so no draw decides anything.
struct WorkedPayoff {
  std::string name;
  std::vector<SettingAssignment> settings;
  double payoff;  // of every agent after the first round
};

void PrintTo(const WorkedPayoff& c, std::ostream* out) {
  *out << c.name;
}

class ReferenceWorkedPayoff : public testing::TestWithParam<WorkedPayoff> {};

TEST_P(ReferenceWorkedPayoff, EveryAgentEndsTheRoundWithIt) {
  const WorkedPayoff& c = GetParam();
  ModelSettings settings;
  std::vector<SettingAssignment> assignments = c.settings;
  assignments.emplace_back("selection", "4");  // at most half of the nine agents
  SetSettings(settings, assignments);
  settings.RoundLimit = 1;
  Xoshiro256 random(5);
  const reference::RunRecord record = reference::RunReferenceModel(settings, random);

  ASSERT_EQ(record.Rounds, 1);
  ASSERT_EQ(record.Snapshots.size(), 2u);
  const std::vector<double>& payoff = record.Snapshots.back().Payoff;
  ASSERT_EQ(payoff.size(), static_cast<std::size_t>(settings.Agents) + 1);
  for (int a = 1; a <= settings.Agents; ++a) {
    EXPECT_EQ(payoff[a], c.payoff) << "agent " << a;
  }
}

const WorkedPayoff WorkedPayoffs[] = {
    // A NonCoop agent keeps 10.0 and receives nothing: 10 x (1 + 0.95 + 0.95^2 + ...).
    {"KeeperOneIteration", {{"start", "1:9"}, {"iterations", "1"}}, 10.0},
    {"KeeperTwoIterations", {{"start", "1:9"}, {"iterations", "2"}}, 19.5},
    {"KeeperFullRound", {{"start", "1:9"}}, 199.9999584939331},
    {"KeeperNoDiscount", {{"start", "1:9"}, {"discount", "1"}}, 3000.0},
    {"KeeperOnlyFirstIterationCounts", {{"start", "1:9"}, {"discount", "0"}}, 10.0},
    // Gift amount 10.0: keeps nothing, receives 8 x 1.25, worth twice that.
    {"FullGiversOpeningDraw", {{"start", "21:9"}, {"iterations", "1"}}, 20.0},
    {"FullGiversSecondIteration", {{"start", "21:9"}, {"iterations", "2"}}, 39.0},
    {"FullGiversWorthlessGifts", {{"start", "21:9"}, {"iterations", "1"}, {"benefit", "0"}}, 0.0},
    // Standing at level 4 after the opening draw needs 10.0 given: the I_Alt agents of 10.0 have
    // it and give again in the second iteration ...
    {"StandingGiversSecondIteration", {{"start", "45:9"}, {"iterations", "2"}}, 39.0},
    // ... those of 2.5 lack it, find no candidate and keep 10.0: 7.5 + 8 x 0.3125 x 2, then
    // 0.95 x 10.
    {"StandingGiversWithoutCandidates", {{"start", "30:9"}, {"iterations", "2"}}, 22.0},
    // Level 0 asks for nothing: the same 12.5 in both iterations.
    {"LevelZeroGiversSecondIteration", {{"start", "26:9"}, {"iterations", "2"}}, 24.375},
    // Threshold 10.0 met by everyone's 10.0 given in the opening draw.
    {"HighestThresholdMet", {{"start", "25:9"}, {"iterations", "2"}}, 39.0},
};

INSTANTIATE_TEST_SUITE_P(Rules, ReferenceWorkedPayoff, testing::ValuesIn(WorkedPayoffs),
                         [](const testing::TestParamInfo<WorkedPayoff>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace zantrel
