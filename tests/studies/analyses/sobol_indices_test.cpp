// The sensitivity indices on functions whose indices are known, with the design's own points.
#include "sobol_indices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "design_points.hpp"
#include "study_error.hpp"

namespace zantrel::studies {
namespace {

// f at every point of a Saltelli design of n base points over k coordinates in [-pi, pi).
std::vector<double> OnDesign(std::int64_t n, std::size_t k,
                             const std::function<double(const std::vector<double>&)>& f) {
  const SamplingDesign design{DesignKind::Saltelli, n, 11};
  const std::int64_t count = SampledPointCount(design, k, 1 << 30);
  std::vector<double> values;
  std::vector<double> x(k);
  for (std::int64_t point = 0; point < count; ++point) {
    for (std::size_t i = 0; i < k; ++i) {
      x[i] = -std::numbers::pi + 2 * std::numbers::pi * UnitCoordinate(design, k, point, i);
    }
    values.push_back(f(x));
  }
  return values;
}

// The Ishigami function, a = 7, b = 0.1: S = 0.3139, 0.4424, 0 and ST = 0.5576, 0.4424, 0.2437
// (Ishigami and Homma 1990; Saltelli et al. 2008). Each analytic index must lie within the
// bootstrap 95 % interval of its estimate from 4096 base points, which is at most 0.1 wide.
TEST(SobolIndicesTest, IshigamiIndicesFallWithinTheirIntervals) {
  const auto ishigami = [](const std::vector<double>& x) {
    return std::sin(x[0]) + 7 * std::pow(std::sin(x[1]), 2) +
           0.1 * std::pow(x[2], 4) * std::sin(x[0]);
  };
  const SobolIndices indices = EstimateSobolIndices(OnDesign(4096, 3, ishigami), 3);
  const double first[3] = {0.3139, 0.4424, 0};
  const double total[3] = {0.5576, 0.4424, 0.2437};
  ASSERT_EQ(indices.Settings.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const SettingIndices& s = indices.Settings[i];
    SCOPED_TRACE("x" + std::to_string(i + 1));
    EXPECT_LE(s.First.Low, first[i]);
    EXPECT_GE(s.First.High, first[i]);
    EXPECT_LE(s.Total.Low, total[i]);
    EXPECT_GE(s.Total.High, total[i]);
    EXPECT_LT(s.First.High - s.First.Low, 0.1);
    EXPECT_LT(s.Total.High - s.Total.Low, 0.1);
    EXPECT_LE(s.First.Low, s.First.Value);
    EXPECT_GE(s.First.High, s.First.Value);
  }
  // Analytic variance: a^2/8 + b pi^4/5 + b^2 pi^8/18 + 1/2 = 13.8446.
  EXPECT_NEAR(indices.Variance, 13.8446, 0.5);
  // The same study, the same intervals.
  const SobolIndices again = EstimateSobolIndices(OnDesign(4096, 3, ishigami), 3);
  EXPECT_EQ(again.Settings[2].Total.Low, indices.Settings[2].Total.Low);
}

// An outcome of the second setting alone: its indices are 1, the others' exactly 0, so that a
// setting is never credited with another's column.
TEST(SobolIndicesTest, AnOutcomeOfOneSettingIsCreditedToItAlone) {
  const SobolIndices indices =
      EstimateSobolIndices(OnDesign(256, 4, [](const auto& x) { return x[1] * x[1]; }), 4);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (i == 1) {
      EXPECT_NEAR(indices.Settings[i].Total.Value, 1.0, 0.05);
      EXPECT_NEAR(indices.Settings[i].First.Value, 1.0, 0.05);
    } else {
      EXPECT_EQ(indices.Settings[i].First.Value, 0.0);
      EXPECT_EQ(indices.Settings[i].Total.Value, 0.0);
    }
  }
  // No variance: no index, and no interval.
  const SobolIndices flat = EstimateSobolIndices(std::vector<double>(4 * 6, 2.0), 4);
  EXPECT_EQ(flat.Variance, 0.0);
  EXPECT_TRUE(std::isnan(flat.Settings[0].First.Value));
  EXPECT_TRUE(std::isnan(flat.Settings[0].Total.High));
  EXPECT_THROW(EstimateSobolIndices(std::vector<double>(7, 1.0), 4), StudyError);
  EXPECT_THROW(EstimateSobolIndices(std::vector<double>(6, 1.0), 4), StudyError);
}

}  // namespace
}  // namespace zantrel::studies
