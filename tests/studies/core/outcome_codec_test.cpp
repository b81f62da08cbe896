#include "outcome_codec.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zantrel::studies {
namespace {

ModelSettings Scenario(int scenario, int roundLimit) {
  ModelSettings settings;
  settings.Start.Scenario = scenario;
  settings.RoundLimit = roundLimit;
  return settings;
}

void ExpectSame(const RunOutcome& a, const RunOutcome& b) {
  EXPECT_EQ(a.Seed, b.Seed);
  EXPECT_EQ(a.Rounds, b.Rounds);
  EXPECT_EQ(a.StopRules, b.StopRules);
  EXPECT_EQ(a.Agents, b.Agents);
  EXPECT_EQ(a.GroupCount, b.GroupCount);
  EXPECT_EQ(a.StrategyCount, b.StrategyCount);
  EXPECT_EQ(a.Trajectory, b.Trajectory);
  EXPECT_EQ(a.Measures, b.Measures);
  EXPECT_EQ(a.StrategyTrajectory, b.StrategyTrajectory);
}

// Outcomes of real runs, with and without their trajectories and with the largest seed, come
// back field for field from the bytes that carry them between ranks, one after another.
TEST(OutcomeCodecTest, OutcomesComeBackFieldForField) {
  const std::vector<RunOutcome> outcomes = {
      RunSeeded(Scenario(0, 7), 3, nullptr, true),
      RunSeeded(Scenario(1, 40), 18446744073709551615u, nullptr, false),
      RunSeeded(Scenario(3, 2), 0, nullptr, true),
      RunSeeded(Scenario(2, 4), 5, nullptr, true, {true, true}),
      RunSeeded(Scenario(2, 3), 6, nullptr, true, {true, false}),
  };
  EXPECT_EQ(outcomes[3].Measures.size(), outcomes[3].Trajectory.size());
  EXPECT_EQ(outcomes[3].StrategyTrajectory.size(), outcomes[3].Trajectory.size());
  std::string bytes;
  for (const RunOutcome& outcome : outcomes) AppendOutcome(bytes, outcome);
  AppendWhole(bytes, 1234567890123u);
  std::string_view rest = bytes;
  for (const RunOutcome& outcome : outcomes) ExpectSame(TakeOutcome(rest), outcome);
  EXPECT_EQ(TakeWhole(rest), 1234567890123u);
  EXPECT_TRUE(rest.empty());
}

// A message cut short anywhere is refused, never read past its end, nor taken for a trajectory
// longer than the bytes left.
TEST(OutcomeCodecTest, BytesCutShortAreRefused) {
  for (const RunOutcome& outcome : {RunSeeded(Scenario(0, 3), 9, nullptr, true),
                                    RunSeeded(Scenario(2, 3), 9, nullptr, true, {true, true})}) {
    std::string bytes;
    AppendOutcome(bytes, outcome);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      std::string_view cut(bytes.data(), length);
      EXPECT_THROW(TakeOutcome(cut), std::runtime_error) << "cut to " << length << " bytes";
    }
  }
}

}  // namespace
}  // namespace zantrel::studies
