// Who invades whom from sampled rounds: the fixation of the chain of their chances against its
// exact value where fitness is constant, neutral pairs at 1/N, the runs to fixation of the same
// pairs, and the same rows whatever runs them.
#include "sampled_invasion.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

#include "outcome_reader.hpp"
#include "plot_data_invasion.hpp"
#include "study_request.hpp"
#include "study_summaries.hpp"

namespace zantrel::studies {
namespace {

using ::testing::HasSubstr;

struct SampledResult {
  InvasionTableData Table;
  std::string Rows;
  std::vector<PointSummary> Points;
};

// A whole invasion study of sampled rounds in process, as a front end asks for it.
SampledResult RunSampled(const std::vector<SettingAssignment>& fixed, const std::string& strategies,
                         std::int64_t roundsPerMix, std::uint64_t seed, int threads = 4,
                         std::optional<StudyShard> part = {}) {
  StudyRequest request;
  request.Kind = KindOfStudy::Invasion;
  request.Fixed = fixed;
  request.Strategies = strategies;
  request.RoundsPerMix = std::to_string(roundsPerMix);
  request.Part = part;
  const RequestedStudy study = StudyOf(request);
  const auto session = SessionOf(study);
  session->SetSeed(seed);
  SampledResult result;
  result.Rows = session->Columns().Header() + '\n';
  session->Run(StudySession::Threads(threads),
               {[&](const std::string& row) { result.Rows += row; }, {}});
  result.Points = session->Summaries();
  const auto table = InvasionTableIfAny(result.Points);
  if (!table || !table->Sampled) throw std::logic_error("not read as a study of sampled rounds");
  result.Table = *table;
  return result;
}

const InvasionRow& RowOf(const InvasionTableData& table, int resident, int mutant) {
  for (const InvasionRow& row : table.Rows) {
    if (row.Resident == resident && row.Mutant == mutant) return row;
  }
  throw std::logic_error("no such pair");
}

constexpr int Agents = 10;

// What an unconditional variant keeps of its 10.0 an iteration when gifts are worth nothing.
double Kept(int strategy) {
  return 10.0 - 2.5 * ((strategy - 1) / 5);
}

// The exact fixation of one mutant among N - 1 residents of constant fitness, from the textbook
// chances of each rule: rho = 1 / (1 + sum_k prod_{i<=k} T-(i) / T+(i)).
double ExactFixation(const std::string& rule, double beta, int resident, int mutant) {
  const double m = Kept(mutant), r = Kept(resident), n = Agents;
  if (rule == "truncation") return m > r ? 1.0 : 0.0;  // the best replaces the worst
  double sum = 1.0, product = 1.0;
  for (int i = 1; i < Agents; ++i) {
    double ratio = std::exp(-beta * (m - r));  // fermi
    if (rule == "moran") {
      ratio = (i / n * (n - i) * r / ((i - 1) * m + (n - i) * r)) /
              ((n - i) / n * i * m / (i * m + (n - i - 1) * r));
    } else if (rule == "moran-bd") {
      ratio = r / m;
    }
    product *= ratio;
    sum += product;
  }
  return 1.0 / sum;
}

// With benefit=0 an agent's payoff is what it keeps, so each round's chances are the textbook
// T+(k) and T-(k) themselves, and the chain's rho must be the exact one in both directions of the
// pair: the statistic is the estimate and its 95 % bootstrap interval, the check that the exact
// value lies within the interval widened by 1e-12 of it (the rounding of two ways to add it up;
// the interval of rounds that do not vary is a point).
TEST(SampledInvasionTest, ConstantFitnessGivesTheExactFixationBothWays) {
  struct Case {
    const char* rule;
    const char* beta;
    int low, high;  // the pair: unconditional variants of 10.0, 7.5, 5.0 kept
  };
  const Case cases[] = {{"moran", "1", 1, 11},    {"moran", "1", 6, 11},
                        {"moran-bd", "1", 1, 11}, {"moran-bd", "1", 6, 11},
                        {"fermi", "0.2", 1, 11},  {"fermi", "0.5", 1, 6},
                        {"fermi", "0.1", 1, 11},  {"truncation", "1", 1, 6}};
  for (const Case& c : cases) {
    const SampledResult result =
        RunSampled({{"agents", std::to_string(Agents)},
                    {"benefit", "0"},
                    {"iterations", "1"},
                    {"update", c.rule},
                    {"beta", c.beta}},
                   std::to_string(c.low) + "," + std::to_string(c.high), 3, 7);
    for (const auto& [resident, mutant] : {std::pair{c.low, c.high}, std::pair{c.high, c.low}}) {
      SCOPED_TRACE(std::string(c.rule) + " beta " + c.beta + ": s" + std::to_string(mutant) +
                   " among s" + std::to_string(resident));
      const InvasionRow& row = RowOf(result.Table, resident, mutant);
      const double exact = ExactFixation(c.rule, std::stod(c.beta), resident, mutant);
      const double slack = 1e-12 * exact;
      EXPECT_NEAR(row.Fixation.Share, exact, slack);
      EXPECT_LE(row.Fixation.Low, exact + slack);
      EXPECT_GE(row.Fixation.High, exact - slack);
      EXPECT_EQ(row.Rounds, 3u * (Agents - 1));
    }
  }
}

// Pairs that differ in name only fix at 1/N. NonCoop's variants earn the same to the last bit
// and beta=0 makes every comparison a coin toss, so each round's chances up and down are equal
// and rho is 1/N exactly (to rounding); s21 and s41 give their whole 10.0 to anyone alike, so
// their rounds differ but not their means, and 1/N must lie within the 95 % bootstrap interval
// of both directions (200 rounds a count at seed 11, 10 agents, 5 iterations).
TEST(SampledInvasionTest, NeutralPairsFixAtOneOverN) {
  struct Case {
    const char* rule;
    const char* beta;
    const char* pair;
    bool exact;
  };
  for (const Case& c : {Case{"moran", "1", "1,2", true}, Case{"fermi", "0", "1,21", true},
                        Case{"moran-bd", "1", "21,41", false}}) {
    SCOPED_TRACE(std::string(c.rule) + " " + c.pair);
    const SampledResult result = RunSampled({{"agents", std::to_string(Agents)},
                                             {"iterations", "5"},
                                             {"update", c.rule},
                                             {"beta", c.beta}},
                                            c.pair, 200, 11);
    for (const InvasionRow& row : result.Table.Rows) {
      if (c.exact) {
        EXPECT_NEAR(row.Fixation.Share, 0.1, 1e-14);
        EXPECT_NEAR(row.Fixation.High - row.Fixation.Low, 0.0, 1e-14);
      } else {
        EXPECT_LE(row.Fixation.Low, 0.1);
        EXPECT_GE(row.Fixation.High, 0.1);
        EXPECT_GT(row.Fixation.High - row.Fixation.Low, 0.0);
      }
      std::cout << "[ neutral  ] " << c.rule << " s" << row.Resident << " invaded by s"
                << row.Mutant << ": rho " << row.Fixation.Share << ", 95 % interval "
                << row.Fixation.Low << ".." << row.Fixation.High << '\n';
    }
  }
}

// The bootstrap's 95 % intervals cover as often as they say. s21 and s41 under `moran-bd` fix at
// exactly 1/N, yet their rounds vary, so each study's interval is a fair draw: 100 studies of 20
// rounds a count, 10 agents, 5 iterations, their rounds' seeds apart. The statistic is how many
// intervals of rho(s21 -> s41) hold 1/10; for a true coverage of 95 % it falls outside 89..99
// with a chance of 1 % (binomial tails: 0.4 % below, 0.6 % above), so that an interval much too
// narrow (one that misses a count's spread) or too wide (one that covers always) fails.
TEST(SampledInvasionTest, TheBootstrapIntervalsCoverAsOftenAsTheySay) {
  constexpr int Studies = 100, RoundsPerMix = 20;
  int covered = 0;
  for (int study = 0; study < Studies; ++study) {
    const std::uint64_t seed = 1 + static_cast<std::uint64_t>(study) * RoundsPerMix * (Agents - 1);
    const SampledResult result = RunSampled(
        {{"agents", std::to_string(Agents)}, {"iterations", "5"}, {"update", "moran-bd"}}, "21,41",
        RoundsPerMix, seed, 1);
    const InvasionRow& row = RowOf(result.Table, 21, 41);
    covered += row.Fixation.Low <= 0.1 && 0.1 <= row.Fixation.High;
  }
  std::cout << "[ coverage ] " << covered << " of " << Studies << " intervals hold 1/10\n";
  EXPECT_GE(covered, 89);
  EXPECT_LE(covered, 99);
}

// The two methods estimate the same fixation: runs to fixation (1,200 an ordered pair, the 95 %
// Wilson interval) and sampled rounds (200 at each count, the 95 % bootstrap interval) of the real
// model, 12 agents, 5 iterations, the Moran death-birth process, at seeds from 1 and from 2. The
// check: for every ordered pair and every stationary share, the two intervals overlap.
TEST(SampledInvasionTest, RunsAndRoundsAgreeWithinTheirIntervals) {
  const std::vector<SettingAssignment> fixed = {
      {"agents", "12"}, {"iterations", "5"}, {"update", "moran"}};
  const SampledResult rounds = RunSampled(fixed, "1,21,22", 200, 2);
  StudyRequest request;
  request.Kind = KindOfStudy::Invasion;
  request.Fixed = fixed;
  request.Fixed.emplace_back("rounds", "20000");
  request.Strategies = "1,21,22";
  request.Runs = "1200";
  const auto session = SessionOf(StudyOf(request));
  session->SetSeed(1);
  session->Run(StudySession::Threads(4), {});
  const auto runs = InvasionTableIfAny(session->Summaries());
  ASSERT_TRUE(runs && !runs->Sampled && runs->Complete && rounds.Table.Complete);
  for (const InvasionRow& run : runs->Rows) {
    const InvasionRow& round = RowOf(rounds.Table, run.Resident, run.Mutant);
    std::cout << "[ methods  ] s" << run.Resident << " invaded by s" << run.Mutant << ": runs "
              << run.Fixation.Share << " (" << run.Fixation.Low << ".." << run.Fixation.High
              << "), rounds " << round.Fixation.Share << " (" << round.Fixation.Low << ".."
              << round.Fixation.High << ")\n";
    EXPECT_EQ(run.Undecided, 0u);
    EXPECT_LE(run.Fixation.Low, round.Fixation.High) << run.Resident << " " << run.Mutant;
    EXPECT_LE(round.Fixation.Low, run.Fixation.High) << run.Resident << " " << run.Mutant;
  }
  ASSERT_EQ(runs->Stationary.size(), rounds.Table.Stationary.size());
  for (std::size_t s = 0; s < runs->Stationary.size(); ++s) {
    const StationaryShare& run = runs->Stationary[s];
    const StationaryShare& round = rounds.Table.Stationary[s];
    std::cout << "[ methods  ] s" << run.Strategy << " stationary: runs " << run.Share << " ("
              << run.Low << ".." << run.High << "), rounds " << round.Share << " (" << round.Low
              << ".." << round.High << ")\n";
    EXPECT_LE(run.Low, round.High);
    EXPECT_LE(round.Low, run.High);
  }
}

// One round at a count gives its pair an interval of one point, whatever the rounds' spread: the
// table and the summaries of its rows warn of it, and with two rounds a count neither does.
TEST(SampledInvasionTest, OneRoundACountIsWarnedOf) {
  for (const std::int64_t roundsPerMix : {1, 2}) {
    SCOPED_TRACE(roundsPerMix);
    const SampledResult result =
        RunSampled({{"agents", std::to_string(Agents)}, {"iterations", "2"}, {"update", "moran"}},
                   "1,21", roundsPerMix, 5, 1);
    StudySummaries summaries;
    std::istringstream in(result.Rows);
    ReadStudyRows(in, "rows.csv", [&](const StudyRow& row) { summaries.Add("rows.csv", row); });
    for (const auto& warnings : {result.Table.Warnings, summaries.Warnings()}) {
      if (roundsPerMix == 1) {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0], ::testing::StartsWith("9 of the 9 mixes (a pair at one count of "
                                                       "mutants) hold one sampled round each"));
      } else {
        EXPECT_THAT(warnings, ::testing::IsEmpty());
      }
    }
  }
}

// The rows of a study are the same on one thread as on four, its parts summarized together give
// its table, the rows read back give it too, and its figure draws the pairs above neutral.
TEST(SampledInvasionTest, TheSameRowsAndTableHoweverTheyAreMade) {
  const std::vector<SettingAssignment> fixed = {
      {"agents", "12"}, {"iterations", "4"}, {"update", "fermi"}, {"beta", "0.05"}};
  const SampledResult whole = RunSampled(fixed, "1,21,41", 7, 3, 4);
  EXPECT_EQ(RunSampled(fixed, "1,21,41", 7, 3, 1).Rows, whole.Rows);
  StudySummaries parts;
  for (std::int64_t part = 1; part <= 3; ++part) {
    std::istringstream in(RunSampled(fixed, "1,21,41", 7, 3, 2, StudyShard{part, 3}).Rows);
    ReadStudyRows(in, "part.csv", [&](const StudyRow& row) { parts.Add("part.csv", row); });
  }
  EXPECT_EQ(parts.Table(), InvasionTableText(whole.Table));
  EXPECT_TRUE(parts.CoverageProblems().empty());
  EXPECT_EQ(whole.Table.Rows.size(), 6u);
  EXPECT_EQ(whole.Rows.substr(0, whole.Rows.find('\n')),
            "scenario,round_limit,point,agents,iterations,discount,benefit,selection,mutation,"
            "stop,error,update,beta,resident,mutant,mutants,sample,seed,p_plus,p_minus");
  // Every round its own seed: 3 pairs x 11 counts x 7 rounds from seed 3, the last 233.
  const std::string last = whole.Rows.substr(whole.Rows.rfind('\n', whole.Rows.size() - 2) + 1);
  EXPECT_THAT(last, ::testing::StartsWith("21:1+41:11,50,32,12,4,"));
  EXPECT_THAT(last, HasSubstr(",21,41,11,230,233,"));

  const auto figure = InvasionFigureOf(whole.Points);
  ASSERT_TRUE(figure);
  std::size_t above = 0;
  for (const InvasionRow& row : whole.Table.Rows) above += row.Relative > 1;
  EXPECT_EQ(figure->Invasion.Arrows.size(), above);
  EXPECT_GT(above, 0u);
  EXPECT_THAT(figure->Caption, HasSubstr("bootstrap"));
}

}  // namespace
}  // namespace zantrel::studies
