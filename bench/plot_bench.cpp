// Reading a study's CSVs into a figure: the study CSV and its trajectories of 50 rounds, made up
// once in a temporary folder, for 10,000 runs. The cost grows with the rows read; what is kept
// does not.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "input_files.hpp"
#include "outcome_row.hpp"
#include "plot_data.hpp"
#include "sweep_grid.hpp"

namespace {

using namespace zantrel;
using namespace zantrel::studies;

constexpr int Runs = 10'000;
constexpr int Rounds = 50;

class StudyFiles {
 public:
  StudyFiles()
      : folder_(std::filesystem::temp_directory_path() /
                ("zantrel-plot-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    const ModelSettings settings = SettingsOf({{"scenario", "C_Alt"}});
    const StudyColumns columns;
    std::ofstream rows(Study());
    std::ofstream rounds(Trajectories());
    rows << columns.Header() << '\n';
    rounds << TrajectoryHeader(false) << '\n';
    for (int run = 0; run < Runs; ++run) {
      RunOutcome outcome;
      outcome.Seed = static_cast<std::uint64_t>(run);
      outcome.Rounds = Rounds;
      outcome.StopRules = StopRoundLimit;
      // NonCoop gives way to C_Alt 10.0 at a pace that differs from run to run.
      for (int round = 0; round <= Rounds; ++round) {
        OneBased<AgentTally, GroupTotal> counts{};
        const int taken = std::min(60, round * (1 + run % 3));
        counts[1] = static_cast<AgentTally>(60 - taken);
        counts[5] = static_cast<AgentTally>(40 + taken);
        outcome.Trajectory.push_back(counts);
      }
      outcome.GroupCount = outcome.Trajectory.back();
      outcome.StrategyCount[1] = outcome.GroupCount[1];
      outcome.StrategyCount[21] = outcome.GroupCount[5];
      rows << columns.Row(0, settings, run, outcome);
      rounds << TrajectoryRows(false, -1, run, outcome);
    }
  }
  ~StudyFiles() { std::filesystem::remove_all(folder_); }

  std::string Study() const { return (folder_ / "study.csv").string(); }
  std::string Trajectories() const { return (folder_ / "rounds.csv").string(); }

 private:
  std::filesystem::path folder_;
};

void BM_BatchFigure(benchmark::State& state) {
  static const StudyFiles files;
  PlotRequest request;
  request.StudyPaths = {files.Study()};
  if (state.range(0) != 0) request.TrajectoriesPath = files.Trajectories();
  for (auto _ : state) {
    cli::InputFiles inputs;  // the files opened as plot opens them
    const figure::StudyFigure figure = StudyFigureOf(request, inputs);
    benchmark::DoNotOptimize(figure.Batch.Finals.data());
  }
  state.SetItemsProcessed(state.iterations() * Runs);
}
BENCHMARK(BM_BatchFigure)->ArgName("trajectories")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
