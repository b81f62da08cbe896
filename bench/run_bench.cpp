// Whole runs of each scenario beside the bare generator making as many draws: the random draws
// are the floor of a run's cost, since the model fixes how many it makes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "random.hpp"
#include "run.hpp"

namespace {

using namespace zantrel;

constexpr std::uint64_t Seed = 1;

struct Case {
  int Scenario;
  int Rounds;
};

std::uint64_t CountDraws(const Case& c) {
  Population population;
  Xoshiro256 source(Seed);
  CountingRandom counting(source);
  Run run(population, counting);
  run.Execute({c.Scenario, c.Rounds});
  return counting.Draws();
}

void BM_Run(benchmark::State& state) {
  const Case c{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const std::uint64_t draws = CountDraws(c);
  int rounds = 0;
  for (auto _ : state) {
    Population population;
    Xoshiro256 random(Seed);
    Run run(population, random);
    run.Execute({c.Scenario, c.Rounds});
    rounds = run.State().Round;
    benchmark::DoNotOptimize(population.StrategyCount);
  }
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["rounds"] = rounds;
  state.SetLabel(std::string(ScenarioNames[c.Scenario]));
}

// `draws` bounded draws of the bare generator, over the ranges that thinning uses.
void TimeBareDraws(benchmark::State& state, std::uint64_t draws) {
  for (auto _ : state) {
    Xoshiro256 random(Seed);
    int n = 99;
    std::uint64_t sum = 0;
    for (std::uint64_t k = 0; k < draws; ++k) {
      sum += static_cast<std::uint64_t>(random.UniformInt(n));
      n = (n == 9) ? 99 : n - 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["draws"] = static_cast<double>(draws);
}

// As many draws as the run makes.
void BM_BareDraws(benchmark::State& state) {
  const Case c{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  TimeBareDraws(state, CountDraws(c));
  state.SetLabel(std::string(ScenarioNames[c.Scenario]));
}

void ScenarioArguments(benchmark::internal::Benchmark* b) {
  for (int scenario = 0; scenario < 4; ++scenario) b->Args({scenario, 50});
  b->Args({0, 500});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Run)->Apply(ScenarioArguments);
BENCHMARK(BM_BareDraws)->Apply(ScenarioArguments);

// One round in which every agent is a C_Alt of variant 1 and so thins 99 candidates to 8 in
// every iteration after the first: the worst case of thinning.
template <RandomSource Random>
void ThinningRound(Random& random) {
  Population population;
  population.DefaultValues(0, 0);
  population.AgentStrategy.fill(21);
  population.Recount();
  RunState run;
  run.Round = 1;
  for (run.Iteration = 1; run.Iteration <= IterationsPerRound; ++run.Iteration) {
    run.GiftMatrix.Clear();
    GiveAll(population, run, random);
    SettleIteration(run);
  }
  run.Iteration = IterationsPerRound;
  EndRound(population, run, random);
  benchmark::DoNotOptimize(population.AgentStrategy);
}

std::uint64_t ThinningRoundDraws() {
  Xoshiro256 source(Seed);
  CountingRandom counting(source);
  ThinningRound(counting);
  return counting.Draws();
}

void BM_ThinningRound(benchmark::State& state) {
  for (auto _ : state) {
    Xoshiro256 random(Seed);
    ThinningRound(random);
  }
  state.counters["draws"] = static_cast<double>(ThinningRoundDraws());
}
BENCHMARK(BM_ThinningRound)->Unit(benchmark::kMillisecond);

void BM_ThinningRoundBareDraws(benchmark::State& state) {
  TimeBareDraws(state, ThinningRoundDraws());
}
BENCHMARK(BM_ThinningRoundBareDraws)->Unit(benchmark::kMillisecond);

}  // namespace
