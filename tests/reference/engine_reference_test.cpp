/*
 * Runs the engine and the reference model from the same settings and seed and requires the same
 * history from both. SnapshotRecorder observes the engine's run and copies its state into a
 * RunRecord, the form the reference returns; Disagreement then walks both records and words the
 * first difference. Last, one more number is drawn from each random source, which shows a
 * difference in the draws even where the records agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_comparison.hpp"
#include "model_settings.hpp"
#include "random.hpp"
#include "reference_model.hpp"
#include "run.hpp"
#include "stop_rules.hpp"

namespace zantrel {
namespace {

using reference::RunRecord;
using reference::Snapshot;

// Records what the engine shows at its hand-over points in the reference's terms.
class SnapshotRecorder : public RunObserver {
 public:
  // This snapshot takes index 0, so snapshot k is the state after round k, as in the reference's
  // record; Disagreement words its messages by that index.
  void RunBegun(const Population& population, const RunState& state) override {
    record.Snapshots.push_back(Take(population, state));
  }
  void RoundShown(const Population& population, const RunState& state) override {
    record.Snapshots.push_back(Take(population, state));
  }

  // The callbacks fill only Snapshots; the test sets Rounds and StopRules once the run has ended.
  RunRecord record;

 private:
  // Copies the values, since the population changes as the run goes on. Entry 0 of each list is
  // unused and stays 0, as in the reference, whose lists also count from 1; the sizes must match
  // too, because FirstDifference compares them.
  static Snapshot Take(const Population& population, const RunState& state) {
    Snapshot snapshot;
    snapshot.Round = state.Round;
    snapshot.Finished = state.Finished;
    const int agents = population.Agents();
    snapshot.Strategy.assign(static_cast<std::size_t>(agents) + 1, 0);
    snapshot.Payoff.assign(static_cast<std::size_t>(agents) + 1, 0.0);
    for (int a = 1; a <= agents; ++a) {
      snapshot.Strategy[a] = population.AgentStrategy[a];
      snapshot.Payoff[a] = state.Payoff[a];
    }
    snapshot.StrategyCount.assign(StrategyTotal + 1, 0);
    snapshot.PrevStrategyCount.assign(StrategyTotal + 1, 0);
    for (int s = 1; s <= StrategyTotal; ++s) {
      snapshot.StrategyCount[s] = population.StrategyCount[s];
      snapshot.PrevStrategyCount[s] = population.PrevStrategyCount[s];
    }
    snapshot.GroupCount.assign(GroupTotal + 1, 0);
    for (int g = 1; g <= GroupTotal; ++g) snapshot.GroupCount[g] = population.GroupCount[g];
    return snapshot;
  }
};

std::string Hex(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

// The first difference between two lists of the same meaning, or nothing.
template <class T, class Show>
std::string FirstDifference(const std::string& what, const std::vector<T>& engine,
                            const std::vector<T>& expected, Show show) {
  // Equal sizes are settled first, so the loop below can index both lists by one counter.
  if (engine.size() != expected.size()) {
    return what + ": engine holds " + std::to_string(engine.size()) + " entries, reference " +
           std::to_string(expected.size());
  }
  for (std::size_t k = 0; k < engine.size(); ++k) {
    if (!show.Same(engine[k], expected[k])) {
      return what + "[" + std::to_string(k) + "]: engine " + show.Text(engine[k]) + ", reference " +
             show.Text(expected[k]);
    }
  }
  return {};
}

struct ShowInt {
  static bool Same(int a, int b) { return a == b; }
  static std::string Text(int a) { return std::to_string(a); }
};

// Payoffs must agree to the last bit, so they compare by their bits and print in hex.
struct ShowBits {
  // Comparing with == would take 0.0 and -0.0 for equal and a NaN for different from itself; the
  // bits tell the first pair apart and match a NaN of the same pattern.
  static bool Same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }
  static std::string Text(double a) { return Hex(a); }
};

// Where the two runs first part, in words; empty when they agree in everything recorded.
std::string Disagreement(const RunRecord& engine, const RunRecord& expected) {
  // The shared rounds are compared before the lengths, so a run that parted early and therefore
  // ended at another round is reported where it parted.
  const std::size_t shared = std::min(engine.Snapshots.size(), expected.Snapshots.size());
  for (std::size_t k = 0; k < shared; ++k) {
    const Snapshot& e = engine.Snapshots[k];
    const Snapshot& r = expected.Snapshots[k];
    const std::string at =
        k == 0 ? "at the run's start: " : "after round " + std::to_string(k) + ": ";
    if (e.Round != r.Round) {
      return at + "round engine " + std::to_string(e.Round) + ", reference " +
             std::to_string(r.Round);
    }
    if (e.Finished != r.Finished) {
      return at + "finished engine " + std::to_string(e.Finished) + ", reference " +
             std::to_string(r.Finished);
    }
    // The order decides which difference is named when several hold: payoffs come first because
    // the update rule picks the new strategies from them, and the counts follow from the
    // strategies.
    for (const std::string& difference :
         {FirstDifference("payoff", e.Payoff, r.Payoff, ShowBits{}),
          FirstDifference("strategy", e.Strategy, r.Strategy, ShowInt{}),
          FirstDifference("strategy count", e.StrategyCount, r.StrategyCount, ShowInt{}),
          FirstDifference("previous strategy count", e.PrevStrategyCount, r.PrevStrategyCount,
                          ShowInt{}),
          FirstDifference("group count", e.GroupCount, r.GroupCount, ShowInt{})}) {
      if (!difference.empty()) return at + difference;
    }
  }
  if (engine.Snapshots.size() != expected.Snapshots.size()) {
    return "engine showed " + std::to_string(engine.Snapshots.size()) + " snapshots, reference " +
           std::to_string(expected.Snapshots.size());
  }
  if (engine.Rounds != expected.Rounds) {
    return "rounds run: engine " + std::to_string(engine.Rounds) + ", reference " +
           std::to_string(expected.Rounds);
  }
  if (engine.StopRules != expected.StopRules) {
    return "stop rules: engine " + StopRulesText(engine.StopRules) + ", reference " +
           StopRulesText(expected.StopRules);
  }
  return {};
}

// Direct sampling splits every iteration among threads; a run of N agents with this many gives
// each thread a handful of them, so that the splits fall at other agents in every case.
constexpr int DirectThreads = 3;

TEST_P(EngineMatchesReference, RunByRunToTheLastBit) {
  const ComparisonCase& c = GetParam();
  ModelSettings settings;
  SetSettings(settings, c.settings);
  // Set after the case's settings, so the case's own limit replaces a round limit given among
  // them.
  settings.RoundLimit = c.roundLimit;

  unsigned stoppedBy = 0;
  for (const std::uint64_t seed : c.seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));

    // Population, random source and recorder are new for each seed, so nothing carries over from
    // one run to the next.
    Population population;
    Xoshiro256 engineRandom(seed);
    SnapshotRecorder recorder;
    // The qualified name is needed: inside a test body, plain Run would find the member function
    // of testing::Test.
    zantrel::Run run(population, engineRandom, &recorder);
    run.SetThreads(DirectThreads, 1);
    run.KeepViewsAlways(c.keepViews);
    run.Execute(settings);
    recorder.record.Rounds = run.State().Round;
    recorder.record.StopRules = run.State().StopRules;

    Xoshiro256 referenceRandom(seed);
    // The reference handles the agents one after another, so a match also shows that splitting
    // them among threads did not alter the engine's result.
    const RunRecord expected = reference::RunReferenceModel(settings, referenceRandom, c.keepViews);

    EXPECT_EQ(Disagreement(recorder.record, expected), "");
    // Both took the same number of random numbers: their sources are still in step.
    EXPECT_EQ(engineRandom.Next(), referenceRandom.Next()) << "the runs drew differently";
    // Gathered over all seeds, so one seed that ends by the wanted rule is enough. A run can end
    // by several rules at once: when all agents share one strategy, the uniform group rule holds
    // as well.
    stoppedBy |= expected.StopRules;
  }
  if (c.mustStopBy != 0) {
    EXPECT_NE(stoppedBy & c.mustStopBy, 0u)
        << "no seed's run ended by " << StopRulesText(c.mustStopBy) << "; it ended by "
        << StopRulesText(stoppedBy);
  }
}

}  // namespace

// GoogleTest finds this by argument lookup and prints a failing case by its name instead of its
// bytes.
void PrintTo(const ComparisonCase& c, std::ostream* out) {
  *out << c.name;
}

// GoogleTest accepts only letters, digits and underscores here, and the names within one
// instantiation must differ.
std::string CaseName(const testing::TestParamInfo<ComparisonCase>& info) {
  return info.param.name;
}

}  // namespace zantrel
