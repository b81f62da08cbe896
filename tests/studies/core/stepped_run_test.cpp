#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_outcome.hpp"
#include "sweep_grid.hpp"

namespace zantrel::studies {
namespace {

// Every hand-over point with what the run holds there, so that two runs that report alike are
// the same run step for step.
class Log : public RunObserver {
 public:
  std::vector<std::string> Lines;

  void RunBegun(const Population& p, const RunState& s) override { Add("begun", p, s); }
  void RoundBegun(const Population& p, const RunState& s) override { Add("round", p, s); }
  void IterationBegun(const Population& p, const RunState& s) override { Add("iteration", p, s); }
  void IterationSettled(const Population& p, const RunState& s) override {
    std::string line = "settled " + std::to_string(s.Iteration);
    for (int a = 1; a <= p.Agents(); a += 7) line += ' ' + std::to_string(s.Payoff[a]);
    Lines.push_back(line);
  }
  void RoundShown(const Population& p, const RunState& s) override { Add("shown", p, s); }
  void RunEnded(const Population& p, const RunState& s) override { Add("ended", p, s); }

 private:
  void Add(const char* point, const Population& p, const RunState& s) {
    std::string line = std::string(point) + ' ' + std::to_string(s.Round) + ':' +
                       std::to_string(s.Iteration) + ' ' + std::to_string(s.StopRules);
    for (int g = 1; g <= GroupTotal; ++g) line += ' ' + std::to_string(int{p.GroupCount[g]});
    Lines.push_back(line);
  }
};

// A run played at any pace (an iteration at a time, in odd chunks, a round at a time, all at
// once) reports what the same run played in one go reports, and ends with the same outcome,
// trajectory and measures; between steps its outcome holds the rounds completed so far.
TEST(SteppedRunTest, AnyPaceIsTheRunOfOneGo) {
  struct Case {
    const char* label;
    std::vector<SettingAssignment> settings;
  };
  const std::vector<Case> cases = {
      {"C/I_Alt, 12 rounds", {{"scenario", "2"}, {"rounds", "12"}}},
      {"C_Alt with errors and imitation, few iterations",
       {{"scenario", "0"},
        {"rounds", "30"},
        {"iterations", "7"},
        {"error", "0.1"},
        {"update", "imitation"}}},
      {"5% C_Alts, ends early", {{"scenario", "1"}, {"rounds", "500"}}},
      {"direct sampling", {{"scenario", "2"}, {"rounds", "8"}, {"sampling", "direct"}}},
  };
  struct Pace {
    int iterations;
    bool toRoundEnd;
  };
  const std::vector<Pace> paces = {{1, false}, {13, false}, {1 << 30, true}, {1 << 30, false}};
  for (const Case& c : cases) {
    const ModelSettings settings = SettingsOf(c.settings);
    Log whole;
    const RunOutcome expected = RunSeeded(settings, 99, &whole, true, {.Measures = true});
    for (const Pace& pace : paces) {
      SCOPED_TRACE(std::string(c.label) + ", steps of " + std::to_string(pace.iterations) +
                   (pace.toRoundEnd ? " to a round's end" : ""));
      Log stepped;
      SteppedRun run(settings, 99, &stepped, true, {.Measures = true});
      int steps = 0;
      while (!run.Ended()) {
        const int played = run.Advance(pace.iterations, pace.toRoundEnd);
        ASSERT_GT(played, 0);
        if (pace.toRoundEnd) {
          EXPECT_EQ(run.Iteration(), settings.Iterations);
        }
        const RunOutcome& sofar = run.Outcome();
        ASSERT_EQ(sofar.Trajectory.size(), static_cast<std::size_t>(sofar.Rounds) + 1);
        EXPECT_EQ(sofar.StopRules == 0, !run.Ended());
        ++steps;
      }
      EXPECT_EQ(run.Advance(1, false), 0);
      EXPECT_EQ(stepped.Lines, whole.Lines);
      const RunOutcome& outcome = run.Outcome();
      EXPECT_EQ(outcome.Rounds, expected.Rounds);
      EXPECT_EQ(outcome.StopRules, expected.StopRules);
      EXPECT_EQ(outcome.GroupCount, expected.GroupCount);
      EXPECT_EQ(outcome.Trajectory, expected.Trajectory);
      EXPECT_EQ(outcome.Measures, expected.Measures);
      if (pace.iterations == 1) {
        EXPECT_EQ(steps, expected.Rounds * settings.Iterations);
      }
    }
  }
}

// Mid-round the round going on has no row yet; at its end it has.
TEST(SteppedRunTest, OutcomeCountsTheRoundsCompleted) {
  ModelSettings settings = SettingsOf({{"scenario", "2"}, {"rounds", "5"}, {"iterations", "4"}});
  SteppedRun run(settings, 3, nullptr, true);
  EXPECT_EQ(run.Outcome().Rounds, 0);
  run.Advance(2, false);
  EXPECT_EQ(run.Round(), 1);
  EXPECT_EQ(run.Iteration(), 2);
  EXPECT_EQ(run.RoundsCompleted(), 0);
  EXPECT_EQ(run.Outcome().Trajectory.size(), 1u);
  run.Advance(100, true);
  EXPECT_EQ(run.RoundsCompleted(), 1);
  EXPECT_EQ(run.Outcome().Trajectory.size(), 2u);
}

}  // namespace
}  // namespace zantrel::studies
