// A sampled round, the unit of work of an invasion study of sampled rounds, beside the bare
// generator making as many draws as its giving makes, and the update rule's chances alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bare_draws.hpp"
#include "random.hpp"
#include "run.hpp"
#include "sampled_round.hpp"

namespace {

using namespace zantrel;

constexpr std::uint64_t Seed = 1;
const char* const Rules[] = {"moran", "fermi"};

// A round's giving and settling, every iteration of it, with nothing of its round end.
template <typename AnyRun>
void GiveOneRound(AnyRun& run, const ModelSettings& settings) {
  run.BeginRun(settings);
  run.BeginRound();
  do {
    run.BeginIteration();
    run.GiveAndSettle();
  } while (run.State().Iteration < settings.Iterations);
}

// Half NonCoop (s1), half C_Alt 10.0 v2 (s22): every giver but NonCoop thins its candidates in
// every iteration after the first. 20 agents play 30 iterations a round, 100 the model's 300.
ModelSettings PairSettings(int agents, int rule) {
  ModelSettings settings;
  const int half = agents / 2;
  SetSettings(settings,
              {{"start", "1:" + std::to_string(agents - half) + ",22:" + std::to_string(half)},
               {"iterations", agents >= 100 ? "300" : "30"},
               {"selection", "1"},
               {"mutation", "0"},
               {"stop", "uniform-strategy"},
               {"update", Rules[rule]}});
  return settings;
}

// The draws of the round's giving: its first round played with a counting source.
std::uint64_t RoundDraws(const ModelSettings& settings) {
  Population population;
  Xoshiro256 source(Seed);
  CountingRandom counting(source);
  Run run(population, counting);
  GiveOneRound(run, settings);
  return counting.Draws();
}

void BM_SampledRound(benchmark::State& state) {
  const ModelSettings settings =
      PairSettings(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  RoundSampler sampler(settings);
  for (auto _ : state) benchmark::DoNotOptimize(sampler.Sample(Seed));
  state.counters["draws"] = static_cast<double>(RoundDraws(settings));
  state.SetLabel(Rules[state.range(1)]);
}
BENCHMARK(BM_SampledRound)->ArgsProduct({{20, 100}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The update rule's chances alone, from the payoffs of that round.
void BM_SampledRoundChances(benchmark::State& state) {
  const ModelSettings settings =
      PairSettings(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Population population;
  Xoshiro256 random(Seed);
  Run run(population, random);
  GiveOneRound(run, settings);
  const TwoStrategyRound round{population.AgentStrategy, run.State().Payoff, 22};
  for (auto _ : state) {
    benchmark::DoNotOptimize(UpdateRules::Chances(settings.Update, round, settings));
  }
  state.SetLabel(Rules[state.range(1)]);
}
BENCHMARK(BM_SampledRoundChances)->ArgsProduct({{20, 100}, {0, 1}})->Unit(benchmark::kMicrosecond);

// As many bounded draws as the round's giving makes, over the ranges thinning uses.
void BM_SampledRoundBareDraws(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  const std::uint64_t draws = RoundDraws(PairSettings(agents, 0));
  TimeBareDraws(state, agents, draws, Seed);
}
BENCHMARK(BM_SampledRoundBareDraws)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
