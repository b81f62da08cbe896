// The sensitivity of a study read from its rows: the design's structure told from the points,
// whatever the order of its --vary, and rows that are no Saltelli design refused.
#include "sensitivity_study.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "plot_data_sensitivity.hpp"
#include "study_coverage.hpp"
#include "study_error.hpp"
#include "study_session.hpp"

namespace zantrel::studies {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Inputs held in memory, by name.
class MemoryInputs : public StudyInputs {
 public:
  explicit MemoryInputs(std::map<std::string, std::string> texts) {
    for (auto& [name, text] : texts) streams_[name] = std::istringstream(text);
  }
  Opened Open(const std::string& name, const std::string&) override {
    return {streams_.at(name), name};
  }

 private:
  std::map<std::string, std::istringstream> streams_;
};

// The rows and trajectories of a sweep over `design`.
std::pair<std::string, std::string> Rows(const StudyDesign& design, std::int64_t runs) {
  StudyDefinition request;
  request.Sweep = true;
  request.Design = design;
  request.Runs = runs;
  request.Trajectories = true;
  request.Extras = {true, false};
  StudySession session(request);
  session.SetSeed(3);
  std::string rows = session.Columns().Header() + '\n';
  std::string trajectories = TrajectoryHeader(true, request.Extras) + '\n';
  session.Run(StudySession::Threads(4), {[&](const std::string& row) { rows += row; },
                                         [&](const std::string& lines) { trajectories += lines; }});
  return {rows, trajectories};
}

StudyDesign Saltelli(std::vector<std::string> varied, std::int64_t n = 8) {
  StudyDesign design;
  design.Fixed = {{"rounds", "20"}, {"scenario", "C/I_Alt"}};
  for (const std::string& text : varied) design.Varied.push_back(ParseVariation(text));
  design.Sampling = {DesignKind::Saltelli, n, 5};
  return design;
}

TEST(SensitivityStudyTest, TheDesignsOrderIsToldFromItsPoints) {
  // The same settings varied in either order: the indices follow the settings.
  std::map<std::string, double> totals[2];
  const std::vector<std::string> orders[2] = {{"benefit=1:3", "selection=1:2"},
                                              {"selection=1:2", "benefit=1:3"}};
  for (int k = 0; k < 2; ++k) {
    const auto [rows, trajectories] = Rows(Saltelli(orders[k]), 2);
    MemoryInputs inputs({{"s.csv", rows}, {"t.csv", trajectories}});
    const SensitivityResult result =
        SensitivityOf({{"s.csv"}, "t.csv", {"payoff_g5", "given_total"}, {}}, inputs);
    EXPECT_THAT(result.Settings,
                k == 0 ? ElementsAre("benefit", "selection") : ElementsAre("selection", "benefit"));
    EXPECT_EQ(result.Points, 32);
    EXPECT_EQ(result.BasePoints, 8);
    EXPECT_EQ(result.Runs, 64);
    EXPECT_THAT(result.Description, HasSubstr("C/I_Alt"));
    EXPECT_THAT(result.Description, ::testing::Not(HasSubstr("benefit")));
    ASSERT_EQ(result.Outcomes.size(), 2u) << SensitivityTableText(result);
    EXPECT_EQ(result.Outcomes[0].Outcome, "payoff_g5");
    for (std::size_t i = 0; i < 2; ++i) {
      totals[k][result.Settings[i]] = result.Outcomes[0].Indices.Settings[i].Total.Value;
    }
    // A whole-number setting drawn alike at two points is no run given twice.
    EXPECT_THAT(result.CoverageProblems, ::testing::IsEmpty());
    const std::string csv = SensitivityCsvText(result);
    EXPECT_THAT(csv, HasSubstr("payoff_g5," + result.Settings[0] + ","));
    EXPECT_EQ(SensitivityFigure(result).Sensitivity.size(), 2u);
  }
  // What a gift is worth drives the payoffs of C_Alt 10.0; the two orders are other points.
  EXPECT_GT(totals[0]["benefit"], 0.5);
  EXPECT_GT(totals[1]["benefit"], 0.5);
}

// The study is named by what its points share: a setting the design varies is not given the
// value of its first point, nor its default (the round limit when rounds are varied).
TEST(SensitivityStudyTest, TheDescriptionNamesOnlyWhatThePointsShare) {
  const struct {
    std::vector<std::string> Varied;
    std::string Description;
  } cases[] = {
      {{"rounds=10:20", "benefit=1:3"}, "scenario C/I_Alt"},
      {{"benefit=1:3", "mutation=0:0.05"}, "scenario C/I_Alt, round limit 20"},
  };
  for (const auto& c : cases) {
    StudyDesign design = Saltelli(c.Varied);
    design.Fixed = {{"scenario", "C/I_Alt"}, {"iterations", "5"}};
    if (c.Description.find("round limit") != std::string::npos)
      design.Fixed.push_back({"rounds", "20"});
    MemoryInputs inputs({{"s.csv", Rows(design, 1).first}});
    const SensitivityResult result = SensitivityOf({{"s.csv"}, "", {}, {}}, inputs);
    EXPECT_EQ(result.Description, c.Description + ", iterations=5");
    EXPECT_THAT(SensitivityTableText(result), HasSubstr("sensitivity of " + c.Description + ","));
  }
}

TEST(SensitivityStudyTest, RowsOfNoSaltelliDesignAreRefused) {
  StudyDesign lhs = Saltelli({"benefit=1:3", "error=0:0.2"});
  lhs.Sampling.Kind = DesignKind::LatinHypercube;
  lhs.Sampling.Size = 12;  // 12 = 3 x (2 + 2), but not of that layout
  StudyDesign grid;
  grid.Fixed = {{"rounds", "5"}};
  grid.Varied = {ParseVariation("benefit=1,2,3,4,5,6")};
  const std::string cut = Rows(Saltelli({"benefit=1:3"}), 1).first;
  const struct {
    StudyDesign Design;
    std::vector<std::string> Outcomes;
    std::string Message;
  } cases[] = {
      {lhs, {}, "differs from point"},
      {grid, {"bonus"}, "unknown outcome"},
      {Saltelli({"benefit=1:3"}), {"given_total"}, "give --trajectories"},
      // An outcome given twice, by the same name or by two of its names.
      {Saltelli({"benefit=1:3"}), {"rounds", "rounds"}, "\"rounds\" names rounds again"},
      {Saltelli({"benefit=1:3"}), {"g5", "C_Alt 10.0"}, "names won C_Alt 10.0 again"},
  };
  for (const auto& c : cases) {
    MemoryInputs inputs({{"s.csv", Rows(c.Design, 1).first}});
    try {
      SensitivityOf({{"s.csv"}, "", c.Outcomes, {}}, inputs);
      ADD_FAILURE() << "accepted; expected " << c.Message;
    } catch (const StudyError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.Message));
    }
  }
  // A study without the rows of its last point.
  MemoryInputs inputs({{"s.csv", cut.substr(0, cut.rfind('\n', cut.size() - 2) + 1)}});
  EXPECT_THROW(SensitivityOf({{"s.csv"}, "", {}, {}}, inputs), StudyError);
}

}  // namespace
}  // namespace zantrel::studies
