// A whole run in the window against the same run without one. Run it under a display (or
// QT_QPA_PLATFORM=offscreen): the window's run must stay within 1.2 times the headless time.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "chart_observer.hpp"
#include "form.hpp"
#include "qt_text_renderer.hpp"
#include "run.hpp"

namespace {

using namespace zantrel;

// "C_Alt" with this seed goes the full 50 rounds.
constexpr int Scenario = 0;
constexpr std::uint64_t Seed = 1;

ModelSettings Settings() {
  ModelSettings settings;
  settings.ApplyChoices(Scenario, 0);
  return settings;
}

void BM_RunHeadless(benchmark::State& state) {
  for (auto _ : state) {
    Population population;
    Xoshiro256 random(Seed);
    zantrel::Run<Xoshiro256> run(population, random, nullptr);
    run.Execute(Settings());
    benchmark::DoNotOptimize(population.StrategyCount);
  }
}
BENCHMARK(BM_RunHeadless)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RunDrawnOffScreen(benchmark::State& state) {
  Canvas canvas(QtText());
  for (auto _ : state) {
    Population population;
    Xoshiro256 random(Seed);
    ChartObserver observer(canvas);
    zantrel::Run<Xoshiro256> run(population, random, &observer);
    run.Execute(Settings());
    benchmark::DoNotOptimize(population.StrategyCount);
  }
}
BENCHMARK(BM_RunDrawnOffScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RunInWindow(benchmark::State& state) {
  TForm1 form;
  form.SeedSource = [] { return Seed; };
  form.show();
  form.RadioGroup1->Item(Scenario)->click();
  QApplication::processEvents();
  for (auto _ : state) form.BitBtn1Click();
}
BENCHMARK(BM_RunInWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
