// Whole runs of each scenario beside the bare generator making as many draws: the random draws
// are the floor of a run's cost, since the model fixes how many it makes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bare_draws.hpp"
#include "random.hpp"
#include "round_measures.hpp"
#include "round_view.hpp"
#include "run.hpp"

namespace {

using namespace zantrel;

constexpr std::uint64_t Seed = 1;

struct Case {
  int Scenario;
  int Rounds;
  double Error = 0.0;

  ModelSettings Settings() const {
    ModelSettings settings;
    settings.Start.Scenario = Scenario;
    settings.RoundLimit = Rounds;
    settings.Error = Error;
    return settings;
  }
};

std::uint64_t CountDraws(const Case& c) {
  Population population;
  Xoshiro256 source(Seed);
  CountingRandom counting(source);
  Run run(population, counting);
  run.Execute(c.Settings());
  return counting.Draws();
}

// Times whole runs of a case from the same seed, with its draws and rounds as counters.
void TimeRuns(benchmark::State& state, const Case& c) {
  const std::uint64_t draws = CountDraws(c);
  int rounds = 0;
  const ModelSettings settings = c.Settings();
  for (auto _ : state) {
    Population population;
    Xoshiro256 random(Seed);
    Run run(population, random);
    run.Execute(settings);
    rounds = run.State().Round;
    benchmark::DoNotOptimize(population.StrategyCount);
  }
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["rounds"] = rounds;
}

void BM_Run(benchmark::State& state) {
  const Case c{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  TimeRuns(state, c);
  state.SetLabel(std::string(ScenarioNames[c.Scenario]));
}

// As many draws as the run makes.
void BM_BareDraws(benchmark::State& state) {
  const Case c{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  TimeBareDraws(state, 100, CountDraws(c), Seed);
  state.SetLabel(std::string(ScenarioNames[c.Scenario]));
}

void ScenarioArguments(benchmark::internal::Benchmark* b) {
  for (int scenario = 0; scenario < 4; ++scenario) b->Args({scenario, 50});
  b->Args({0, 500});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Run)->Apply(ScenarioArguments);
BENCHMARK(BM_BareDraws)->Apply(ScenarioArguments);

// The same runs with an observer: one that takes every hand-over point and does nothing (the
// price of the hooks themselves, as a run that writes rows pays it), and one that works out the
// measures of every round (the price of asking for them).
class IdleObserver : public RunObserver {};

void BM_RunObserved(benchmark::State& state) {
  const Case c{static_cast<int>(state.range(0)), 50};
  const bool measured = state.range(1) != 0;
  const ModelSettings settings = c.Settings();
  double total = 0.0;
  RoundRecorder recorder([&](const RoundView& view) { total += MeasureRound(view).TotalGiven; });
  IdleObserver idle;
  for (auto _ : state) {
    Population population;
    Xoshiro256 random(Seed);
    Run run(population, random, measured ? static_cast<RunObserver*>(&recorder) : &idle);
    run.Execute(settings);
    benchmark::DoNotOptimize(population.StrategyCount);
  }
  benchmark::DoNotOptimize(total);
  state.SetLabel(std::string(ScenarioNames[c.Scenario]) + (measured ? ", measures" : ", idle"));
}
BENCHMARK(BM_RunObserved)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// "C/I_Alt" over 50 rounds with execution errors (the argument in thousandths), beside as many
// bare draws: one real more per gift, so the runs make more draws than without errors.
Case ErrorCase(const benchmark::State& state) {
  return {2, 50, static_cast<double>(state.range(0)) / 1000.0};
}

void BM_RunWithErrors(benchmark::State& state) {
  TimeRuns(state, ErrorCase(state));
}

void BM_BareDrawsWithErrors(benchmark::State& state) {
  TimeBareDraws(state, 100, CountDraws(ErrorCase(state)), Seed);
}

BENCHMARK(BM_RunWithErrors)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDrawsWithErrors)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Ten rounds of "C/I_Alt" without stop rules, with reputations public (1000, 0) and private
// (observation and assessment_error in thousandths): what the views cost beside the public
// model, the N(N-1) observations and the judgements of every iteration but a round's last.
void BM_RunPrivate(benchmark::State& state) {
  ModelSettings settings = Case{2, 10}.Settings();
  settings.StopRules = 0;
  settings.Observation = static_cast<double>(state.range(0)) / 1000.0;
  settings.AssessmentError = static_cast<double>(state.range(1)) / 1000.0;
  for (auto _ : state) {
    Population population;
    Xoshiro256 random(Seed);
    Run run(population, random);
    run.Execute(settings);
    benchmark::DoNotOptimize(population.StrategyCount);
  }
}
BENCHMARK(BM_RunPrivate)
    ->Args({1000, 0})
    ->Args({900, 0})
    ->Args({500, 0})
    ->Args({1000, 50})
    ->Args({500, 100})
    ->Unit(benchmark::kMillisecond);

// One round in which all N agents are C_Alt of variant 1 and so thin N - 1 candidates to 8 in
// every iteration after the first: the worst case of thinning, and the cost of a round as the
// population grows (about N^2 draws).
ModelSettings ThinningSettings(int agents) {
  ModelSettings settings;
  SetSettings(settings, {{"start", "21:" + std::to_string(agents)}, {"stop", "none"}});
  settings.RoundLimit = 1;
  return settings;
}

template <RandomSource Random>
void ThinningRound(Random& random, const ModelSettings& settings) {
  Population population;
  Run run(population, random);
  run.Execute(settings);
  benchmark::DoNotOptimize(population.AgentStrategy);
}

std::uint64_t ThinningRoundDraws(const ModelSettings& settings) {
  Xoshiro256 source(Seed);
  CountingRandom counting(source);
  ThinningRound(counting, settings);
  return counting.Draws();
}

void BM_ThinningRound(benchmark::State& state) {
  const ModelSettings settings = ThinningSettings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Xoshiro256 random(Seed);
    ThinningRound(random, settings);
  }
  state.counters["draws"] = static_cast<double>(ThinningRoundDraws(settings));
}
BENCHMARK(BM_ThinningRound)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// Bare draws over the ranges a round of N agents thins: N - 1 down to 9.
void BM_ThinningRoundBareDraws(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  const std::uint64_t draws = ThinningRoundDraws(ThinningSettings(agents));
  TimeBareDraws(state, agents, draws, Seed);
}
BENCHMARK(BM_ThinningRoundBareDraws)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
