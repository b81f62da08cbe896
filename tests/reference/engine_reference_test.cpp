#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
  void RunBegun(const Population& population, const RunState& state) override {
    record.Snapshots.push_back(Take(population, state));
  }
  void RoundShown(const Population& population, const RunState& state) override {
    record.Snapshots.push_back(Take(population, state));
  }

  RunRecord record;

 private:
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
  static bool Same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }
  static std::string Text(double a) { return Hex(a); }
};

// Where the two runs first part, in words; empty when they agree in everything recorded.
std::string Disagreement(const RunRecord& engine, const RunRecord& expected) {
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

// Direct sampling splits every iteration among threads; a run of N agents with this many gives
// each thread a handful of them, so that the splits fall at other agents in every case.
constexpr int DirectThreads = 3;

void PrintTo(const ComparisonCase& c, std::ostream* out) {
  *out << c.name;
}

class EngineMatchesReference : public testing::TestWithParam<ComparisonCase> {};

TEST_P(EngineMatchesReference, RunByRunToTheLastBit) {
  const ComparisonCase& c = GetParam();
  ModelSettings settings;
  SetSettings(settings, c.settings);
  settings.RoundLimit = c.roundLimit;

  unsigned stoppedBy = 0;
  for (const std::uint64_t seed : c.seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));

    Population population;
    Xoshiro256 engineRandom(seed);
    SnapshotRecorder recorder;
    zantrel::Run run(population, engineRandom, &recorder);
    run.SetThreads(DirectThreads, 1);
    run.KeepViewsAlways(c.keepViews);
    run.Execute(settings);
    recorder.record.Rounds = run.State().Round;
    recorder.record.StopRules = run.State().StopRules;

    Xoshiro256 referenceRandom(seed);
    const RunRecord expected = reference::RunReferenceModel(settings, referenceRandom, c.keepViews);

    EXPECT_EQ(Disagreement(recorder.record, expected), "");
    // Both took the same number of random numbers: their sources are still in step.
    EXPECT_EQ(engineRandom.Next(), referenceRandom.Next()) << "the runs drew differently";
    stoppedBy |= expected.StopRules;
  }
  if (c.mustStopBy != 0) {
    EXPECT_NE(stoppedBy & c.mustStopBy, 0u)
        << "no seed's run ended by " << StopRulesText(c.mustStopBy) << "; it ended by "
        << StopRulesText(stoppedBy);
  }
}

const std::vector<std::uint64_t> ThreeSeeds = {1, 20250101, 987654321};
const std::vector<std::uint64_t> FourSeeds = {7, 42, 31337, 4000000007};

// A population of C_Alt and I_Alt agents of one variant: three agents of each of the eight
// groups that give, and one NonCoop agent.
std::string OneVariantOfBothFamilies(int variant) {
  std::string text = "1:1";
  for (int group = 2; group <= 9; ++group) {
    text += "," + std::to_string(5 * (group - 1) + variant) + ":3";
  }
  return text;
}

// Each case sets what it is there for and keeps the rest small: the reference costs about
// N^2 operations per iteration.
const ComparisonCase Cases[] = {
    // The four scenarios as designed.
    {"ScenarioCAlt", {{"start", "C_Alt"}}, 3, ThreeSeeds},
    {"ScenarioFivePercentCAlts", {{"start", "5% C_Alts"}}, 3, ThreeSeeds},
    {"ScenarioCIAlt", {{"start", "C/I_Alt"}}, 3, ThreeSeeds},
    {"ScenarioFivePercentIAlt", {{"start", "5% I_Alt"}}, 3, ThreeSeeds},
    {"ScenarioCAltTwelveRounds", {{"start", "C_Alt"}}, 12, {2024}},
    // 100 agents over many rounds, with mutation.
    {"ManyRoundsCIAlt", {{"start", "C/I_Alt"}, {"iterations", "20"}}, 60, {5, 6}},
    {"ManyRoundsCAltNoStop",
     {{"start", "C_Alt"}, {"iterations", "25"}, {"stop", "none"}},
     50,
     {11}},
    {"HundredExplicitAgents",
     {{"start", "1:40,7:10,14:10,24:10,28:10,37:10,45:10"}, {"mutation", "0.05"}},
     3,
     {3, 4}},

    // The smallest populations, with `selection` up to half of them.
    {"NineAgentsHalfSelected",
     {{"start", "1:2,8:2,23:1,33:2,44:2"}, {"selection", "4"}, {"iterations", "60"}},
     30,
     FourSeeds},
    {"NineAgentsOneSelected",
     {{"start", "2:1,11:2,21:2,32:2,41:2"}, {"selection", "1"}, {"iterations", "60"}},
     30,
     FourSeeds},
    {"NineAgentsMutatingNoStop",
     {{"start", "1:2,8:2,23:1,33:2,44:2"},
      {"selection", "4"},
      {"iterations", "40"},
      {"mutation", "0.25"},
      {"stop", "none"}},
     40,
     FourSeeds},
    {"TenAgentsHalfSelected",
     {{"start", "2:2,11:2,25:2,30:2,41:2"}, {"selection", "5"}, {"iterations", "60"}},
     30,
     FourSeeds},
    {"TenAgentsHalfSelectedNoStop",
     {{"start", "6:2,16:2,26:2,36:2,45:2"},
      {"selection", "5"},
      {"stop", "none"},
      {"mutation", "0.1"}},
     12,
     FourSeeds},
    // Small odd populations.
    {"ThirteenAgents",
     {{"start", "1:3,9:2,18:2,22:2,29:2,43:2"}, {"selection", "3"}, {"iterations", "80"}},
     20,
     FourSeeds},
    {"ThirteenAgentsMutatingNoStop",
     {{"start", "1:3,9:2,18:2,22:2,29:2,43:2"},
      {"selection", "6"},
      {"iterations", "50"},
      {"mutation", "0.1"},
      {"stop", "none"}},
     40,
     FourSeeds},
    {"SeventeenAgents",
     {{"start", "3:4,6:2,12:2,20:2,26:2,34:2,38:1,42:2"}, {"iterations", "80"}},
     20,
     FourSeeds},
    {"ThirtyOneAgents",
     {{"start", "1:6,10:5,15:5,21:5,35:5,41:5"}, {"selection", "15"}, {"iterations", "80"}},
     15,
     FourSeeds},
    {"ThirtyOneAgentsMutatingNoStop",
     {{"start", "1:6,10:5,15:5,21:5,35:5,41:5"},
      {"iterations", "50"},
      {"mutation", "0.05"},
      {"stop", "none"}},
     25,
     ThreeSeeds},

    // Iterations per round: the opening draw alone, and one iteration after it.
    {"OneIterationPerRound", {{"start", "C/I_Alt"}, {"iterations", "1"}}, 40, ThreeSeeds},
    {"TwoIterationsPerRound", {{"start", "C_Alt"}, {"iterations", "2"}}, 40, ThreeSeeds},

    // The weight of later iterations: none at all, or as much as the first.
    {"DiscountZero",
     {{"start", "C/I_Alt"}, {"discount", "0"}, {"iterations", "40"}},
     8,
     ThreeSeeds},
    {"DiscountOne", {{"start", "C/I_Alt"}, {"discount", "1"}, {"iterations", "40"}}, 8, ThreeSeeds},
    {"DiscountNotADouble",
     {{"start", "1:10,13:10,33:10"}, {"discount", "0.7"}, {"iterations", "50"}},
     10,
     ThreeSeeds},

    // What a gift is worth: nothing (only what is kept counts, so payoffs tie), or more than
    // twice and not exactly representable.
    {"BenefitZero",
     {{"start", "1:8,11:8,16:8,31:8,41:8"}, {"benefit", "0"}, {"iterations", "40"}},
     10,
     FourSeeds},
    {"BenefitThreePointSeven",
     {{"start", "C_Alt"}, {"benefit", "3.7"}, {"iterations", "60"}},
     5,
     ThreeSeeds},

    // Mutation: every agent mutates in every round, over 25 and over 45 ids.
    {"MutationCertainFortyFiveIds",
     {{"start", "C/I_Alt"}, {"mutation", "1"}, {"iterations", "20"}},
     10,
     ThreeSeeds},
    {"MutationCertainTwentyFiveIds",
     {{"start", "1:10,6:5,25:5"}, {"mutation", "1"}, {"iterations", "30"}},
     15,
     FourSeeds},

    // Stop rules switched off, or only the steady rule on.
    {"StopNone", {{"start", "5% C_Alts"}, {"stop", "none"}, {"iterations", "50"}}, 12, ThreeSeeds},
    {"StopSteadyOnly",
     {{"start", "1:12,21:4,41:4"}, {"stop", "steady"}, {"iterations", "50"}},
     30,
     FourSeeds,
     StopSteady},
    {"StopSteadyOneStrategy", {{"start", "3:20"}, {"stop", "steady"}}, 10, ThreeSeeds, StopSteady},

    // Populations that are uniform from the start.
    {"UniformGroupFromStart", {{"start", "21:15,22:15"}}, 10, ThreeSeeds, StopUniformGroup},
    {"UniformGiftFromStart", {{"start", "16:10,36:10"}}, 10, ThreeSeeds, StopUniformGift},
    {"UniformStrategyFromStart",
     {{"start", "7:30"}, {"stop", "uniform-strategy"}},
     10,
     ThreeSeeds,
     StopUniformStrategy},
    // A lone mutant under the Moran process, until one of the two holds every agent.
    {"UniformStrategyAfterInvasion",
     {{"start", "6:1,26:11"},
      {"stop", "uniform-strategy"},
      {"update", "moran"},
      {"iterations", "8"}},
     200,
     FourSeeds,
     StopUniformStrategy},
    {"UniformGiversWithoutStops",
     {{"start", "26:25"}, {"stop", "none"}, {"iterations", "30"}},
     10,
     ThreeSeeds},
    {"UniformNonCoopAllTied", {{"start", "4:12"}, {"stop", "none"}}, 10, ThreeSeeds},
    // NonCoop agents of several ids all keep 10.0 and tie: both lists are drawn from everyone,
    // agents land in both, and the order of the replacements decides who ends with which id.
    {"NonCoopIdsAllTied",
     {{"start", "1:3,2:3,3:2,4:2,5:2"}, {"selection", "6"}, {"stop", "none"}, {"iterations", "5"}},
     30,
     FourSeeds},
    {"UniformWithMutation",
     {{"start", "41:20"}, {"mutation", "0.2"}, {"stop", "none"}, {"iterations", "30"}},
     15,
     ThreeSeeds},

    // One agent of some id among many others.
    {"OneAgentOfAnIAltId",
     {{"start", "1:40,45:1"}, {"iterations", "60"}},
     10,
     ThreeSeeds,
     StopUniformGroup},
    {"OneAgentOfAnIAltIdMutating",
     {{"start", "1:40,45:1"}, {"iterations", "60"}, {"mutation", "0.05"}, {"stop", "steady"}},
     15,
     ThreeSeeds},
    {"OneAgentOfEachFamily",
     {{"start", "3:20,17:1,30:1,36:20"}, {"iterations", "60"}},
     10,
     ThreeSeeds},

    // Seven recipients of 7.5 / 7 each make a total of 7.499999999999999: enough for standing at
    // level 3 (threshold 7.4), too little for a C_Alt threshold of 7.5.
    {"ShortOfTheLevelByRounding",
     {{"start", "1:1,17:3,19:1,39:4"}, {"selection", "2"}, {"stop", "none"}, {"iterations", "30"}},
     10,
     FourSeeds},

    // C_Alt and I_Alt agents of one variant each.
    {"BothFamiliesVariant1",
     {{"start", OneVariantOfBothFamilies(1)}, {"iterations", "100"}},
     8,
     ThreeSeeds},
    {"BothFamiliesVariant2",
     {{"start", OneVariantOfBothFamilies(2)}, {"iterations", "100"}},
     8,
     ThreeSeeds},
    {"BothFamiliesVariant3",
     {{"start", OneVariantOfBothFamilies(3)}, {"iterations", "100"}},
     8,
     ThreeSeeds},
    {"BothFamiliesVariant4",
     {{"start", OneVariantOfBothFamilies(4)}, {"iterations", "100"}},
     8,
     ThreeSeeds},
    {"BothFamiliesVariant5",
     {{"start", OneVariantOfBothFamilies(5)}, {"iterations", "100"}},
     8,
     ThreeSeeds},

    // Execution errors in each scenario, from rare to certain: every C_Alt and I_Alt giver draws
    // once per recipient, in the opening draw, after thinning and after re-division.
    {"ErrorsScenarioCAlt", {{"start", "C_Alt"}, {"error", "0.02"}}, 3, ThreeSeeds},
    {"ErrorsScenarioFivePercentCAlts", {{"start", "5% C_Alts"}, {"error", "0.1"}}, 3, ThreeSeeds},
    {"ErrorsScenarioCIAlt", {{"start", "C/I_Alt"}, {"error", "0.05"}}, 3, ThreeSeeds},
    {"ErrorsScenarioFivePercentIAlt", {{"start", "5% I_Alt"}, {"error", "0.2"}}, 3, ThreeSeeds},
    {"ErrorsManyRoundsCIAlt",
     {{"start", "C/I_Alt"}, {"error", "0.1"}, {"iterations", "20"}},
     40,
     {5, 6}},
    {"ErrorsHalfThirteenAgentsReDivided",
     {{"start", "1:3,9:2,18:2,22:2,29:2,43:2"},
      {"selection", "3"},
      {"error", "0.5"},
      {"iterations", "60"},
      {"stop", "none"}},
     20,
     FourSeeds},
    {"ErrorsThinnedStandingOfBothFamilies",
     {{"start", "21:30,41:30"}, {"error", "0.3"}, {"iterations", "40"}, {"mutation", "0.05"}},
     10,
     ThreeSeeds},
    {"ErrorsBothFamiliesVariant3",
     {{"start", OneVariantOfBothFamilies(3)}, {"iterations", "100"}, {"error", "0.15"}},
     8,
     ThreeSeeds},
    // Every gift fails: every agent keeps 10.0 in every iteration and all payoffs tie.
    {"ErrorOneScenarioCIAlt", {{"start", "C/I_Alt"}, {"error", "1"}}, 3, ThreeSeeds},
    {"ErrorOneTiedTruncation",
     {{"start", "1:3,9:2,18:2,22:2,29:2,43:2"}, {"error", "1"}, {"stop", "none"}},
     10,
     FourSeeds},

    // Proportional imitation, with and without errors.
    {"ImitationScenarioCIAlt",
     {{"start", "C/I_Alt"}, {"update", "imitation"}, {"iterations", "50"}},
     15,
     ThreeSeeds},
    {"ImitationScenarioCAltWithErrors",
     {{"start", "C_Alt"}, {"update", "imitation"}, {"iterations", "50"}, {"error", "0.1"}},
     15,
     ThreeSeeds},
    {"ImitationNineAgentsMutatingNoStop",
     {{"start", "1:2,8:2,23:1,33:2,44:2"},
      {"update", "imitation"},
      {"selection", "4"},
      {"iterations", "40"},
      {"mutation", "0.25"},
      {"stop", "none"}},
     40,
     FourSeeds},
    {"ImitationThirtyOneAgentsWithErrors",
     {{"start", "1:6,10:5,15:5,21:5,35:5,41:5"},
      {"update", "imitation"},
      {"iterations", "80"},
      {"error", "0.05"}},
     30,
     FourSeeds,
     StopUniformGroup | StopUniformGift},
    // All payoffs 0: nobody earned more than anybody, so only partners are drawn.
    {"ImitationAllPayoffsZero",
     {{"start", "21:20"}, {"benefit", "0"}, {"update", "imitation"}, {"stop", "none"}},
     10,
     ThreeSeeds},
    {"ImitationErrorOne",
     {{"start", "C/I_Alt"}, {"update", "imitation"}, {"error", "1"}, {"iterations", "20"}},
     10,
     ThreeSeeds},

    // Moran death-birth, with and without errors.
    {"MoranScenarioCIAlt",
     {{"start", "C/I_Alt"}, {"update", "moran"}, {"iterations", "50"}},
     15,
     ThreeSeeds},
    {"MoranScenarioFivePercentIAltWithErrors",
     {{"start", "5% I_Alt"}, {"update", "moran"}, {"iterations", "50"}, {"error", "0.05"}},
     15,
     ThreeSeeds},
    {"MoranNineAgentsHalfSelectedNoStop",
     {{"start", "1:2,8:2,23:1,33:2,44:2"},
      {"update", "moran"},
      {"selection", "4"},
      {"iterations", "40"},
      {"mutation", "0.1"},
      {"stop", "none"}},
     40,
     FourSeeds},
    {"MoranSeventeenAgentsWithErrors",
     {{"start", "3:4,6:2,12:2,20:2,26:2,34:2,38:1,42:2"},
      {"update", "moran"},
      {"selection", "8"},
      {"iterations", "80"},
      {"error", "0.2"}},
     40,
     FourSeeds,
     StopUniformGroup | StopUniformGift},
    // All payoffs 0: the parent is drawn uniformly among the others.
    {"MoranAllPayoffsZero",
     {{"start", "21:20"}, {"benefit", "0"}, {"update", "moran"}, {"stop", "none"}},
     10,
     ThreeSeeds},
    // Some payoffs 0: NonCoop agents keep 10.0 but gift-givers of everything get nothing back.
    {"MoranSomePayoffsZero",
     {{"start", "1:2,21:10"}, {"benefit", "0"}, {"update", "moran"}, {"stop", "none"}},
     10,
     ThreeSeeds},
    {"MoranErrorOne",
     {{"start", "C/I_Alt"}, {"update", "moran"}, {"error", "1"}, {"iterations", "20"}},
     10,
     ThreeSeeds},

    // Moran birth-death.
    {"MoranBirthDeathScenarioCIAlt",
     {{"start", "C/I_Alt"}, {"update", "moran-bd"}, {"iterations", "50"}},
     15,
     ThreeSeeds},
    {"MoranBirthDeathNineAgentsMutatingNoStop",
     {{"start", "1:2,8:2,23:1,33:2,44:2"},
      {"update", "moran-bd"},
      {"selection", "4"},
      {"iterations", "40"},
      {"mutation", "0.1"},
      {"error", "0.1"},
      {"stop", "none"}},
     40,
     FourSeeds},
    // All payoffs 0: the parent is uniform among all; some 0: those never parents but by the
    // fallback.
    {"MoranBirthDeathAllPayoffsZero",
     {{"start", "21:20"}, {"benefit", "0"}, {"update", "moran-bd"}, {"stop", "none"}},
     10,
     ThreeSeeds},
    {"MoranBirthDeathOneEventToFixation",
     {{"start", "1:2,21:10"},
      {"benefit", "0"},
      {"update", "moran-bd"},
      {"selection", "1"},
      {"iterations", "3"},
      {"stop", "uniform-strategy"}},
     200,
     ThreeSeeds,
     StopUniformStrategy},

    // The pairwise comparison: payoffs of hundreds, so a beta of 0.05 leaves chances between 0
    // and 1, 1000 makes them 0 or 1 (e^-t infinite or 0), and 0 is neutral drift.
    {"FermiScenarioCIAlt",
     {{"start", "C/I_Alt"}, {"update", "fermi"}, {"beta", "0.05"}, {"iterations", "50"}},
     15,
     ThreeSeeds},
    {"FermiNeutralDrift",
     {{"start", "1:5,21:5,41:5"}, {"update", "fermi"}, {"beta", "0"}, {"stop", "none"}},
     20,
     ThreeSeeds},
    {"FermiStrongSelectionWithErrors",
     {{"start", "C_Alt"},
      {"update", "fermi"},
      {"beta", "1000"},
      {"error", "0.1"},
      {"iterations", "30"},
      {"selection", "20"}},
     15,
     ThreeSeeds},
    {"FermiNineAgentsMutatingNoStop",
     {{"start", "1:2,8:2,23:1,33:2,44:2"},
      {"update", "fermi"},
      {"beta", "0.3"},
      {"selection", "4"},
      {"iterations", "40"},
      {"mutation", "0.1"},
      {"stop", "none"}},
     40,
     FourSeeds},
    {"FermiConstantPayoffsToFixation",
     {{"start", "1:3,11:9"},
      {"benefit", "0"},
      {"update", "fermi"},
      {"beta", "0.2"},
      {"selection", "1"},
      {"iterations", "1"},
      {"stop", "uniform-strategy"}},
     400,
     ThreeSeeds,
     StopUniformStrategy},
};

// Direct sampling: every giver draws its recipients as one set, from a source of its own, and
// the round end from the run's sequential source; on three threads.
const ComparisonCase DirectCases[] = {
    {"DirectScenarioCAlt", {{"start", "C_Alt"}, {"sampling", "direct"}}, 3, ThreeSeeds},
    {"DirectScenarioFivePercentCAlts", {{"start", "5% C_Alts"}, {"sampling", "direct"}}, 3, {4}},
    {"DirectScenarioCIAlt", {{"start", "C/I_Alt"}, {"sampling", "direct"}}, 3, ThreeSeeds},
    {"DirectScenarioFivePercentIAlt", {{"start", "5% I_Alt"}, {"sampling", "direct"}}, 3, {9}},
    {"DirectManyRoundsCIAlt",
     {{"start", "C/I_Alt"}, {"iterations", "20"}, {"sampling", "direct"}},
     40,
     {5, 6}},
    {"DirectOneIterationPerRound",
     {{"start", "C/I_Alt"}, {"iterations", "1"}, {"sampling", "direct"}},
     20,
     ThreeSeeds},
    // Nine agents: the opening draw takes all eight others without a draw, and no later list is
    // ever thinned; the errors' reals are the giver's first words.
    {"DirectNineAgentsNoStop",
     {{"start", "1:2,8:2,23:1,33:2,44:2"},
      {"selection", "4"},
      {"iterations", "40"},
      {"mutation", "0.25"},
      {"stop", "none"},
      {"error", "0.2"},
      {"sampling", "direct"}},
     30,
     FourSeeds},
    {"DirectBothFamiliesVariant3",
     {{"start", OneVariantOfBothFamilies(3)}, {"iterations", "100"}, {"sampling", "direct"}},
     8,
     ThreeSeeds},
    {"DirectShortOfTheLevelByRounding",
     {{"start", "1:1,17:3,19:1,39:4"},
      {"selection", "2"},
      {"stop", "none"},
      {"iterations", "30"},
      {"sampling", "direct"}},
     10,
     FourSeeds},
    {"DirectErrorsThinnedStandingOfBothFamilies",
     {{"start", "21:30,41:30"},
      {"error", "0.3"},
      {"iterations", "40"},
      {"mutation", "0.05"},
      {"sampling", "direct"}},
     10,
     ThreeSeeds},
    {"DirectErrorsHalfThirteenAgentsReDivided",
     {{"start", "1:3,9:2,18:2,22:2,29:2,43:2"},
      {"selection", "3"},
      {"error", "0.5"},
      {"iterations", "60"},
      {"stop", "none"},
      {"sampling", "direct"}},
     20,
     FourSeeds},
    {"DirectImitationScenarioCAltWithErrors",
     {{"start", "C_Alt"},
      {"update", "imitation"},
      {"iterations", "50"},
      {"error", "0.1"},
      {"sampling", "direct"}},
     10,
     ThreeSeeds},
    {"DirectMoranSeventeenAgents",
     {{"start", "3:4,6:2,12:2,20:2,26:2,34:2,38:1,42:2"},
      {"update", "moran"},
      {"selection", "8"},
      {"iterations", "80"},
      {"sampling", "direct"}},
     20,
     FourSeeds},
    {"DirectMoranBirthDeathSeventeenAgents",
     {{"start", "3:4,6:2,12:2,20:2,26:2,34:2,38:1,42:2"},
      {"update", "moran-bd"},
      {"selection", "8"},
      {"iterations", "40"},
      {"sampling", "direct"}},
     15,
     ThreeSeeds},
    {"DirectFermiSeventeenAgents",
     {{"start", "3:4,6:2,12:2,20:2,26:2,34:2,38:1,42:2"},
      {"update", "fermi"},
      {"beta", "0.02"},
      {"selection", "8"},
      {"iterations", "40"},
      {"error", "0.05"},
      {"sampling", "direct"}},
     15,
     ThreeSeeds},
    {"DirectNonCoopIdsAllTied",
     {{"start", "1:3,2:3,3:2,4:2,5:2"},
      {"selection", "6"},
      {"stop", "none"},
      {"iterations", "5"},
      {"sampling", "direct"}},
     20,
     FourSeeds},
};

// Private reputations: each observer's views from the giving it observed, with errors of
// judgement; small populations, as the reference judges every receiver of every agent for every
// observer.
const ComparisonCase PrivateCases[] = {
    {"PrivateHalfObservedScenarioCIAlt",
     {{"start", "C/I_Alt"}, {"iterations", "12"}, {"observation", "0.5"}},
     2,
     {1, 2}},
    {"PrivateNoisyScenarioCAlt",
     {{"start", "C_Alt"}, {"iterations", "12"}, {"assessment_error", "0.05"}},
     2,
     {3}},
    {"PrivateNineAgentsMutatingNoStop",
     {{"start", "1:2,8:2,23:1,33:2,44:2"},
      {"selection", "4"},
      {"iterations", "30"},
      {"mutation", "0.25"},
      {"stop", "none"},
      {"observation", "0.3"},
      {"assessment_error", "0.1"}},
     25,
     FourSeeds},
    {"PrivateThirteenAgentsWithExecutionErrors",
     {{"start", "1:3,9:2,18:2,22:2,29:2,43:2"},
      {"selection", "3"},
      {"iterations", "40"},
      {"error", "0.1"},
      {"observation", "0.7"},
      {"assessment_error", "0.2"}},
     15,
     FourSeeds},
    {"PrivateStandingOfBothFamiliesThinned",
     {{"start", "1:4,25:12,45:12"},
      {"iterations", "30"},
      {"observation", "0.6"},
      {"assessment_error", "0.05"}},
     10,
     ThreeSeeds},
    {"PrivateBothFamiliesVariant3",
     {{"start", OneVariantOfBothFamilies(3)}, {"iterations", "40"}, {"observation", "0.4"}},
     6,
     ThreeSeeds},
    {"PrivateBothFamiliesVariant5",
     {{"start", OneVariantOfBothFamilies(5)},
      {"iterations", "40"},
      {"observation", "0.8"},
      {"assessment_error", "0.02"}},
     6,
     ThreeSeeds},
    {"PrivateShortOfTheLevelByRounding",
     {{"start", "1:1,17:3,19:1,39:4"},
      {"selection", "2"},
      {"stop", "none"},
      {"iterations", "30"},
      {"observation", "0.9"}},
     10,
     FourSeeds},
    {"PrivateImitationThirtyOneAgents",
     {{"start", "1:6,10:5,15:5,21:5,35:5,41:5"},
      {"update", "imitation"},
      {"iterations", "30"},
      {"observation", "0.5"},
      {"assessment_error", "0.02"}},
     12,
     ThreeSeeds},
    {"PrivateMoranSeventeenAgents",
     {{"start", "3:4,6:2,12:2,20:2,26:2,34:2,38:1,42:2"},
      {"update", "moran"},
      {"selection", "8"},
      {"iterations", "40"},
      {"observation", "0.8"},
      {"assessment_error", "0.05"}},
     20,
     FourSeeds},
    // Nobody observes anything: no draw, and every view stays as the round began.
    {"PrivateNobodyObserves",
     {{"start", "1:4,8:3,24:3,34:3,45:3"},
      {"iterations", "30"},
      {"observation", "0"},
      {"assessment_error", "0.3"}},
     10,
     ThreeSeeds},
    // Every judgement wrong, with and without observing everything.
    {"PrivateEveryJudgementWrong",
     {{"start", "1:4,8:3,24:3,34:3,45:3"},
      {"iterations", "30"},
      {"observation", "0.6"},
      {"assessment_error", "1"}},
     10,
     ThreeSeeds},
    {"PrivateAllObservedEveryJudgementWrong",
     {{"start", "1:4,8:3,24:3,34:3,45:3"}, {"iterations", "30"}, {"assessment_error", "1"}},
     10,
     ThreeSeeds},
    {"PrivateOneIterationPerRound",
     {{"start", "C/I_Alt"}, {"iterations", "1"}, {"observation", "0.5"}},
     10,
     ThreeSeeds},
    // Direct sampling on three threads: the givers' and the observers' own sources.
    {"PrivateDirectScenarioCIAlt",
     {{"start", "C/I_Alt"},
      {"iterations", "12"},
      {"sampling", "direct"},
      {"observation", "0.5"},
      {"assessment_error", "0.1"}},
     2,
     {5}},
    {"PrivateDirectThirteenAgents",
     {{"start", "1:3,9:2,18:2,22:2,29:2,43:2"},
      {"selection", "3"},
      {"iterations", "40"},
      {"error", "0.2"},
      {"sampling", "direct"},
      {"observation", "0.5"},
      {"assessment_error", "0.1"}},
     15,
     FourSeeds},
    {"PrivateDirectMoranSeventeenAgents",
     {{"start", "3:4,6:2,12:2,20:2,26:2,34:2,38:1,42:2"},
      {"update", "moran"},
      {"selection", "8"},
      {"iterations", "40"},
      {"sampling", "direct"},
      {"observation", "0.7"}},
     20,
     FourSeeds},
    // Views kept where reputations are public: they then hold every agent's totals and standing,
    // and every run is the model's.
    {"ViewsKeptScenarioCIAlt", {{"start", "C/I_Alt"}, {"iterations", "12"}}, 2, {1}, 0, true},
    {"ViewsKeptShortOfTheLevelByRounding",
     {{"start", "1:1,17:3,19:1,39:4"}, {"selection", "2"}, {"stop", "none"}, {"iterations", "30"}},
     10,
     FourSeeds,
     0,
     true},
    {"ViewsKeptThirteenAgentsWithErrors",
     {{"start", "1:3,9:2,18:2,22:2,29:2,43:2"},
      {"selection", "3"},
      {"error", "0.5"},
      {"iterations", "40"},
      {"stop", "none"}},
     15,
     FourSeeds,
     0,
     true},
    {"ViewsKeptDirectThirteenAgents",
     {{"start", "1:3,9:2,18:2,22:2,29:2,43:2"},
      {"selection", "3"},
      {"iterations", "40"},
      {"sampling", "direct"},
      {"update", "imitation"}},
     15,
     FourSeeds,
     0,
     true},
};

INSTANTIATE_TEST_SUITE_P(Private, EngineMatchesReference, testing::ValuesIn(PrivateCases),
                         [](const testing::TestParamInfo<ComparisonCase>& info) {
                           return info.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(Direct, EngineMatchesReference, testing::ValuesIn(DirectCases),
                         [](const testing::TestParamInfo<ComparisonCase>& info) {
                           return info.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(Settings, EngineMatchesReference, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<ComparisonCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace zantrel
