/*
 * Plays whole runs through Run::Execute and checks what is left in the run state and the
 * population. One test passes in an observer that logs the hand-over points, then rebuilds the
 * expected log from the number of rounds played. The others compare final strategies, round counts
 * and stop rules between runs that differ in seed, threading, round limit or update rule.
 * Population and generator are passed in by the caller, so a test can inspect the one and fix the
 * seed of the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "run.hpp"
#include "scenario_settings.hpp"

namespace zantrel {
namespace {

// Records the hand-over points as a compact trace and checks what the loop promises there.
class TraceObserver : public RunObserver {
 public:
  void RunBegun(const Population& population, const RunState& state) override {
    events.push_back("begin");
    EXPECT_EQ(state.Round, 0);
    // Ties this observer to scenario 2, whose first group is expected to hold 60 agents.
    EXPECT_EQ(population.GroupCount[1], 60);
  }
  void RoundBegun(const Population&, const RunState& state) override {
    events.push_back("round " + std::to_string(state.Round));
    EXPECT_EQ(state.Iteration, 0);
    for (int a = 1; a <= ScenarioAgentCount; ++a) EXPECT_EQ(state.Payoff[a], 0.0);
  }
  void IterationBegun(const Population&, const RunState& state) override {
    // The remainder wraps the count at a round boundary: after 299 comes 300, and after 300 comes
    // 1 again. A skipped or repeated iteration breaks the chain.
    EXPECT_EQ(state.Iteration, lastIteration % 300 + 1);
    lastIteration = state.Iteration;
    for (int a = 1; a <= ScenarioAgentCount; ++a) EXPECT_EQ(state.GiftMatrix(a, a), 0.0);
  }
  void RoundShown(const Population& population, const RunState& state) override {
    events.push_back("shown " + std::to_string(state.Round));
    EXPECT_EQ(lastIteration, 300);
    int previous = 0;
    int current = 0;
    // Both counts must cover all 100 agents, so a strategy that died out or appeared in this round
    // still needs its slot among the active ones.
    for (int s = 1; s <= population.ActiveStrategies; ++s) {
      previous += population.PrevStrategyCount[s];
      current += population.StrategyCount[s];
    }
    EXPECT_EQ(previous, 100);
    EXPECT_EQ(current, 100);
  }
  void RunEnded(const Population&, const RunState&) override { events.push_back("end"); }

  std::vector<std::string> events;
  // Carried across rounds; starting at 0 makes 1 the first iteration expected.
  int lastIteration = 0;
};

TEST(RunTest, HandOverPointsComeInLoopOrder) {
  Population population;
  Xoshiro256 random(7);
  TraceObserver trace;
  zantrel::Run run(population, random, &trace);
  run.Execute(ScenarioSettings(2, 3));
  // The run may stop before its limit of 3, so the expected trace is built from the rounds
  // actually played.
  const int rounds = run.State().Round;
  ASSERT_GE(rounds, 1);
  ASSERT_LE(rounds, 3);
  std::vector<std::string> expected{"begin"};
  for (int r = 1; r <= rounds; ++r) {
    expected.push_back("round " + std::to_string(r));
    expected.push_back("shown " + std::to_string(r));
  }
  expected.push_back("end");
  EXPECT_EQ(trace.events, expected);
  EXPECT_TRUE(run.State().Finished);
}

struct Outcome {
  int rounds;
  unsigned stopRules;
  std::vector<std::int32_t> agents;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Population, generator and run are local to each call, so concurrent calls share none of them.
Outcome RunOnce(int scenario, int rounds, std::uint64_t seed) {
  Population population;
  Xoshiro256 random(seed);
  zantrel::Run run(population, random);
  run.Execute(ScenarioSettings(scenario, rounds));
  return {run.State().Round, run.State().StopRules, population.AgentStrategy};
}

TEST(RunTest, SameSeedSameRunAlsoWhenRunsGoOnAtOnce) {
  // Modulo 4 these seeds give scenarios 1, 2, 3 and 0, so each scenario is run once.
  const std::uint64_t seeds[] = {1, 2, 3, 4};
  std::vector<Outcome> alone;
  for (std::uint64_t seed : seeds) alone.push_back(RunOnce(static_cast<int>(seed % 4), 4, seed));

  // Sized beforehand so that each thread writes only its own element and nothing reallocates.
  std::vector<Outcome> together(std::size(seeds));
  {
    // The jthreads join when this scope closes, so all results are complete before the comparison.
    std::vector<std::jthread> threads;
    for (std::size_t k = 0; k < std::size(seeds); ++k) {
      threads.emplace_back(
          [&, k] { together[k] = RunOnce(static_cast<int>(seeds[k] % 4), 4, seeds[k]); });
    }
  }
  EXPECT_EQ(alone, together);
  // Same scenario and round limit as the first outcome, so only the seed can account for a
  // difference.
  EXPECT_NE(alone[0].agents, RunOnce(1, 4, 99).agents);
}

TEST(RunTest, RoundLimitStopsTheRunAndASecondRunStartsAfresh) {
  Population population;
  Xoshiro256 random(3);
  zantrel::Run run(population, random);
  run.Execute(ScenarioSettings(0, 1));
  EXPECT_EQ(run.State().Round, 1);
  EXPECT_TRUE(run.State().StopRules & StopRoundLimit);
  // The first round can never end on the steady rule.
  EXPECT_FALSE(run.State().StopRules & StopSteady);

  // The same run, population and generator are used again; a round count carried over would not
  // give 2 here.
  run.Execute(ScenarioSettings(0, 2));
  EXPECT_EQ(run.State().Round, 2);
  EXPECT_EQ(population.InitialGroupCount[2], 10);
}

// When every gift fails, every agent keeps its whole endowment in every iteration, all payoffs
// tie, and imitation finds no partner that earned more: without mutation no agent ever changes,
// however many rounds are played. Truncation, by contrast, breaks the tie at random.
TEST(RunTest, CertainErrorsLeaveImitationNothingToCopy) {
  ModelSettings settings;
  SetSettings(settings, {{"start", "1:20,11:20,25:20,30:20,45:20"},
                         {"error", "1"},
                         {"mutation", "0"},
                         {"stop", "none"},
                         {"iterations", "20"},
                         {"update", "imitation"}});
  settings.RoundLimit = 30;
  Population population;
  Xoshiro256 random(5);
  zantrel::Run run(population, random);
  run.Execute(settings);
  EXPECT_EQ(run.State().Round, 30);
  for (int a = 1; a <= 100; ++a) {
    // Agents are numbered from 1 in blocks of 20: agent 20 gives 19 / 20 = 0 and id 1, agent 21
    // gives 1 and id 11.
    EXPECT_EQ(population.AgentStrategy[a], (a - 1) / 20 == 0   ? 1
                                           : (a - 1) / 20 == 1 ? 11
                                           : (a - 1) / 20 == 2 ? 25
                                           : (a - 1) / 20 == 3 ? 30
                                                               : 45)
        << a;
    EXPECT_EQ(run.State().Payoff[a], run.State().Payoff[1]);
  }

  // Only the rule changes; seed and other settings stay, so differing strategies come from
  // truncation.
  settings.Update = *FindUpdateRule("truncation");
  Population truncated;
  Xoshiro256 again(5);
  zantrel::Run other(truncated, again);
  other.Execute(settings);
  EXPECT_NE(truncated.AgentStrategy, population.AgentStrategy);
}

}  // namespace
}  // namespace zantrel
