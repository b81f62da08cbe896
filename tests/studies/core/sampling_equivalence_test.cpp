#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "model_settings.hpp"
#include "run_outcome.hpp"

namespace zantrel::studies {
namespace {

// Whole runs under both samplers: the same scenario from the same 2,000 seeds each, with short
// rounds to keep the test cheap. The runs differ one by one, but if direct sampling is the same
// model their outcomes come from the same distribution, which two two-sample tests check at the
// 0.001 level: a chi-square test of homogeneity of the winning group (a tie is a category of its
// own; categories expected fewer than five times in a sample are pooled) and a Kolmogorov-Smirnov
// test of the rounds run.
struct Outcomes {
  std::map<int, int> Winner;  // group (0: a tie) -> runs
  std::vector<int> Rounds;
};

Outcomes RunSeeds(const std::string& scenario, Sampling sampling, int first, int last) {
  ModelSettings settings;
  SetSettings(settings, {{"start", scenario}, {"iterations", "10"}});
  settings.RoundLimit = 30;
  settings.Draws = sampling;
  Outcomes outcomes;
  for (int seed = first; seed <= last; ++seed) {
    const RunOutcome outcome = RunSeeded(settings, static_cast<std::uint64_t>(seed), nullptr);
    const auto* largest =
        std::max_element(outcome.GroupCount.begin() + 1, outcome.GroupCount.end());
    const auto leaders =
        std::count(outcome.GroupCount.begin() + 1, outcome.GroupCount.end(), *largest);
    ++outcomes.Winner[leaders > 1 ? 0 : static_cast<int>(largest - outcome.GroupCount.begin())];
    outcomes.Rounds.push_back(outcome.Rounds);
  }
  return outcomes;
}

// Seeds 1..seeds, in two halves on two threads.
Outcomes RunAll(const std::string& scenario, Sampling sampling, int seeds) {
  auto firstHalf = std::async(std::launch::async, RunSeeds, scenario, sampling, 1, seeds / 2);
  Outcomes outcomes = RunSeeds(scenario, sampling, seeds / 2 + 1, seeds);
  const Outcomes first = firstHalf.get();
  for (const auto& [winner, runs] : first.Winner) outcomes.Winner[winner] += runs;
  outcomes.Rounds.insert(outcomes.Rounds.end(), first.Rounds.begin(), first.Rounds.end());
  return outcomes;
}

// The chi-square statistic of a 2 x k table and its degrees of freedom.
std::pair<double, int> ChiSquareOfHomogeneity(const Outcomes& a, const Outcomes& b) {
  std::map<int, std::pair<int, int>> table;
  for (const auto& [key, count] : a.Winner) table[key].first += count;
  for (const auto& [key, count] : b.Winner) table[key].second += count;
  std::vector<std::pair<int, int>> cells;
  std::pair<int, int> pooled{0, 0};
  for (const auto& [key, counts] : table) {
    // Each sample has n runs, so a category is expected (first + second) / 2 times in each.
    if ((counts.first + counts.second) / 2.0 < 5.0) {
      pooled.first += counts.first;
      pooled.second += counts.second;
    } else {
      cells.push_back(counts);
    }
  }
  if (pooled.first + pooled.second > 0) cells.push_back(pooled);
  double statistic = 0.0;
  for (const auto& [first, second] : cells) {
    const double expected = (first + second) / 2.0;
    statistic += (first - expected) * (first - expected) / expected +
                 (second - expected) * (second - expected) / expected;
  }
  return {statistic, static_cast<int>(cells.size()) - 1};
}

double KolmogorovSmirnov(std::vector<int> a, std::vector<int> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  double largest = 0.0;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    const int value = std::min(i < a.size() ? a[i] : b[j], j < b.size() ? b[j] : a[i]);
    while (i < a.size() && a[i] == value) ++i;
    while (j < b.size() && b[j] == value) ++j;
    largest = std::max(
        largest, std::abs(static_cast<double>(i) / a.size() - static_cast<double>(j) / b.size()));
  }
  return largest;
}

// The 0.999 quantiles of chi-square with 1 to 9 degrees of freedom.
constexpr double ChiSquareCritical[] = {0,     10.83, 13.82, 16.27, 18.47,
                                        20.52, 22.46, 24.32, 26.12, 27.88};

class SamplingEquivalence : public testing::TestWithParam<const char*> {};

TEST_P(SamplingEquivalence, WinnersAndRoundsRunShareTheirDistribution) {
  constexpr int Seeds = 2000;
  // The two samples side by side, on two threads.
  auto thinningRuns =
      std::async(std::launch::async, RunAll, GetParam(), *FindSampling("thinning"), Seeds);
  const Outcomes direct = RunAll(GetParam(), *FindSampling("direct"), Seeds);
  const Outcomes thinning = thinningRuns.get();
  const auto [statistic, freedom] = ChiSquareOfHomogeneity(thinning, direct);
  ASSERT_GE(freedom, 1) << "the scenario has a single winner: the test would show nothing";
  ASSERT_LE(freedom, 9);
  // Kolmogorov-Smirnov at 0.001: c = 1.949 times sqrt((n + m) / nm).
  const double distance = KolmogorovSmirnov(thinning.Rounds, direct.Rounds);
  const double critical = 1.949 * std::sqrt(2.0 / Seeds);
  std::cout << GetParam() << ": winners chi-square " << statistic << " with " << freedom
            << " degrees of freedom (below " << ChiSquareCritical[freedom]
            << "), rounds run Kolmogorov-Smirnov D " << distance << " (below " << critical << ")\n";
  EXPECT_LT(statistic, ChiSquareCritical[freedom]);
  EXPECT_LT(distance, critical);
  // The rounds run must vary, or the second test would show nothing.
  EXPECT_NE(*std::min_element(thinning.Rounds.begin(), thinning.Rounds.end()),
            *std::max_element(thinning.Rounds.begin(), thinning.Rounds.end()));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SamplingEquivalence, testing::Values("C/I_Alt", "5% C_Alts"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "C/I_Alt" ? "CIAlt"
                                                                       : "FivePercentCAlts";
                         });

}  // namespace
}  // namespace zantrel::studies
