// What the README's worked example of private and noisy reputations says of single mutants among
// 20 agents (30 iterations a round, update=moran with one event a round), again from seeds that
// none of its tables used, from sampled rounds at every mix of s1 (NonCoop), s25 (C_Alt, gave at
// least 10.0) and s45 (I_Alt, level 4): when some gifts go unseen or judgements err, standing
// takes over a NonCoop population less often than contribution does, and is taken over by it more
// often. A claim holds when the two fixations' 95 % bootstrap intervals lie apart on the claimed
// side. Both are seen far apart in the README's two seed sets of 500 rounds a mix, so 40 rounds a
// mix keep the test to about a second and leave it a wide margin.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "invasion_table.hpp"
#include "study_request.hpp"
#include "study_summaries.hpp"

namespace zantrel::studies {
namespace {

const InvasionRow& PairRow(const InvasionTableData& table, int resident, int mutant) {
  for (const InvasionRow& row : table.Rows) {
    if (row.Resident == resident && row.Mutant == mutant) return row;
  }
  throw std::logic_error("no such pair");
}

struct Point {
  const char* observation;
  const char* assessmentError;
  std::uint64_t firstSeed;
};

TEST(PrivateInvasionFindingsTest, StandingLosesToContributionWithFreshSeeds) {
  for (const Point& point : {Point{"0.5", "0", 95'000'001}, Point{"1", "0.1", 96'000'001}}) {
    SCOPED_TRACE(std::string("observation ") + point.observation + ", assessment_error " +
                 point.assessmentError);
    StudyRequest request;
    request.Kind = KindOfStudy::Invasion;
    request.Fixed = {{"agents", "20"},
                     {"iterations", "30"},
                     {"update", "moran"},
                     {"observation", point.observation},
                     {"assessment_error", point.assessmentError}};
    request.Strategies = "1,25,45";
    request.RoundsPerMix = "40";
    const auto session = SessionOf(StudyOf(request));
    session->SetSeed(point.firstSeed);
    session->Run(StudySession::Threads(2), {});
    const auto table = InvasionTableIfAny(session->Summaries());
    ASSERT_TRUE(table && table->Sampled && table->Complete);
    const ShareInterval contributionInvades = PairRow(*table, 1, 25).Fixation;
    const ShareInterval standingInvades = PairRow(*table, 1, 45).Fixation;
    const ShareInterval overContribution = PairRow(*table, 25, 1).Fixation;
    const ShareInterval overStanding = PairRow(*table, 45, 1).Fixation;
    for (const auto& [name, rho] :
         {std::pair{"s25 among s1", contributionInvades},
          std::pair{"s45 among s1", standingInvades}, std::pair{"s1 among s25", overContribution},
          std::pair{"s1 among s45", overStanding}}) {
      std::printf("q %s, e %s: %s rho %.3g (95 %%: %.3g..%.3g)\n", point.observation,
                  point.assessmentError, name, rho.Share, rho.Low, rho.High);
    }
    EXPECT_GT(contributionInvades.Low, standingInvades.High);
    EXPECT_GT(overStanding.Low, overContribution.High);
  }
}

}  // namespace
}  // namespace zantrel::studies
