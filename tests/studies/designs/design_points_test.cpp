// Sampling designs: the Sobol sequence against its published first points and its strata, the
// Latin hypercube's strata, the Saltelli layout, and designs as the points of a sweep.
#include "design_points.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "number_text.hpp"
#include "sobol_sequence.hpp"
#include "study_error.hpp"
#include "sweep_grid.hpp"

namespace zantrel::studies {
namespace {

using ::testing::HasSubstr;

TEST(SobolSequenceTest, FirstPointsAreThePublishedOnes) {
  // The first points of the sequence in three dimensions with Joe and Kuo's direction numbers,
  // in the Gray-code order of their generator.
  const double published[10][3] = {{0, 0, 0},
                                   {0.5, 0.5, 0.5},
                                   {0.75, 0.25, 0.25},
                                   {0.25, 0.75, 0.75},
                                   {0.375, 0.375, 0.625},
                                   {0.875, 0.875, 0.125},
                                   {0.625, 0.125, 0.875},
                                   {0.125, 0.625, 0.375},
                                   {0.1875, 0.3125, 0.9375},
                                   {0.6875, 0.8125, 0.4375}};
  for (int i = 0; i < 10; ++i) {
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(SobolCoordinate(static_cast<std::uint64_t>(i), d), published[i][d])
          << "point " << i << " dimension " << d;
    }
  }
}

TEST(SobolSequenceTest, EveryDimensionAndTheFirstPairAreStratified) {
  // The first 2^m points put one point in each interval of width 2^-m of every dimension, and,
  // as the first two dimensions form a (0, m, 2)-net, one in each dyadic box of area 2^-m.
  for (int m = 1; m <= 12; ++m) {
    const std::uint64_t count = std::uint64_t{1} << m;
    for (int d = 0; d < SobolDimensions; ++d) {
      std::set<std::uint32_t> cells;
      for (std::uint64_t i = 0; i < count; ++i) cells.insert(SobolBitsOf(i, d) >> (32 - m));
      EXPECT_EQ(cells.size(), count) << "m " << m << " dimension " << d;
    }
    for (int wide = 0; wide <= m; ++wide) {
      std::set<std::pair<std::uint32_t, std::uint32_t>> boxes;
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t x = wide == 0 ? 0 : SobolBitsOf(i, 0) >> (32 - wide);
        const std::uint32_t y = wide == m ? 0 : SobolBitsOf(i, 1) >> (32 - (m - wide));
        boxes.insert({x, y});
      }
      EXPECT_EQ(boxes.size(), count) << "m " << m << " boxes 2^-" << wide << " x 2^-" << m - wide;
    }
  }
}

TEST(DesignPointsTest, KeyedPermutationIsABijection) {
  for (const std::uint64_t count : {1u, 2u, 3u, 5u, 64u, 1000u, 4097u}) {
    std::set<std::uint64_t> images;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t image = KeyedPermutation(i, count, 12345);
      EXPECT_LT(image, count);
      images.insert(image);
    }
    EXPECT_EQ(images.size(), count) << count;
  }
}

TEST(DesignPointsTest, LatinHypercubeTakesEveryStratumOnceAndFollowsItsSeed) {
  const std::int64_t n = 500;
  const SamplingDesign design{DesignKind::LatinHypercube, n, 7};
  SamplingDesign other = design;
  other.Seed = 8;
  for (std::size_t setting = 0; setting < 3; ++setting) {
    std::set<std::int64_t> strata;
    int same = 0;
    for (std::int64_t point = 0; point < n; ++point) {
      const double x = UnitCoordinate(design, 3, point, setting);
      ASSERT_GE(x, 0.0);
      ASSERT_LT(x, 1.0);
      strata.insert(static_cast<std::int64_t>(x * n));
      EXPECT_EQ(x, UnitCoordinate(design, 3, point, setting));  // computed again, the same
      same += x == UnitCoordinate(other, 3, point, setting);
    }
    EXPECT_EQ(strata.size(), static_cast<std::size_t>(n)) << "setting " << setting;
    EXPECT_EQ(same, 0) << "another seed, other points";
  }
  // The settings are not permuted alike.
  int alike = 0;
  for (std::int64_t point = 0; point < n; ++point) {
    alike += static_cast<int>(UnitCoordinate(design, 3, point, 0) * n) ==
             static_cast<int>(UnitCoordinate(design, 3, point, 1) * n);
  }
  EXPECT_LT(alike, 10);
}

TEST(DesignPointsTest, SaltelliPointsTakeOneColumnFromBAtATime) {
  const std::size_t k = 3;
  const SamplingDesign design{DesignKind::Saltelli, 16, 1};
  EXPECT_EQ(SampledPointCount(design, k, MaxGridPoints), 16 * 5);
  for (std::int64_t base = 0; base < 16; ++base) {
    const auto at = [&](std::size_t matrix, std::size_t setting) {
      const std::int64_t point =
          base * static_cast<std::int64_t>(k + 2) + static_cast<std::int64_t>(matrix);
      const SaltelliPlace place = SaltelliPlaceOf(point, k);
      EXPECT_EQ(place.Base, base);
      EXPECT_EQ(place.Matrix, matrix);
      return UnitCoordinate(design, k, point, setting);
    };
    for (std::size_t setting = 0; setting < k; ++setting) {
      EXPECT_NE(at(0, setting), at(k + 1, setting));
      for (std::size_t matrix = 1; matrix <= k; ++matrix) {
        EXPECT_EQ(at(matrix, setting), at(matrix == setting + 1 ? k + 1 : 0, setting));
      }
    }
  }
}

StudyDesign Sampled(DesignKind kind, std::int64_t n, std::vector<Variation> varied) {
  StudyDesign design;
  design.Sampling = {kind, n, 42};
  design.Varied = std::move(varied);
  return design;
}

TEST(DesignPointsTest, APointsValuesAreDecimalsThatReadBackAndStayInTheirIntervals) {
  const SweepGrid grid(Sampled(DesignKind::Sobol, 64,
                               {ParseVariation("benefit=1:5"), ParseVariation("discount=0.8:0.99"),
                                ParseVariation("error=0:0.2"), ParseVariation("selection=1:10")}));
  ASSERT_EQ(grid.Count(), 64);
  std::set<int> selections;
  for (std::int64_t point = 0; point < grid.Count(); ++point) {
    const ModelSettings settings = grid.At(point);
    EXPECT_GE(settings.Benefit, 1.0);
    EXPECT_LE(settings.Benefit, 5.0);
    EXPECT_GE(settings.Error, 0.0);
    EXPECT_LE(settings.Error, 0.2);
    selections.insert(settings.Selection);
    // Read back from its text, the value is the one used.
    ModelSettings again;
    for (const char* name : {"benefit", "discount", "error", "selection"}) {
      SetSetting(again, name, SettingText(settings, name));
      EXPECT_EQ(SettingText(again, name), SettingText(settings, name)) << name;
    }
    EXPECT_EQ(again.Benefit, settings.Benefit);
    EXPECT_EQ(again.Error, settings.Error);
    EXPECT_EQ(again.Discount, settings.Discount);
  }
  EXPECT_EQ(selections, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // A Latin hypercube as wide as the integers of its interval takes each of them once.
  const SweepGrid whole(
      Sampled(DesignKind::LatinHypercube, 10, {ParseVariation("selection=1:10")}));
  std::multiset<int> taken;
  for (std::int64_t point = 0; point < whole.Count(); ++point) {
    taken.insert(whole.At(point).Selection);
  }
  EXPECT_EQ(taken, (std::multiset<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(DesignPointsTest, DesignsThatCannotBeRunAreRefusedWithTheWayOut) {
  const auto design = [](std::vector<std::string> vary,
                         DesignKind kind = DesignKind::LatinHypercube, std::int64_t n = 4) {
    std::vector<Variation> varied;
    for (const std::string& text : vary) varied.push_back(ParseVariation(text));
    return Sampled(kind, n, varied);
  };
  StudyDesign unseeded = design({"benefit=1:5"});
  unseeded.Sampling.Seed.reset();
  StudyDesign grid = design({"benefit=1:5"});
  grid.Sampling = {};
  StudyDesign fixedToo = design({"benefit=1:5"});
  fixedToo.Fixed = {{"benefit", "2"}};
  const struct {
    StudyDesign Design;
    const char* Message;
  } cases[] = {
      {grid, "only a design samples"},
      {design({"benefit=1,2"}), "a design samples intervals"},
      // An interval of a setting that is no number, as an experiment file gives it (the
      // command line refuses NAME=A:B for it as it reads it), is named as it was given.
      {Sampled(DesignKind::LatinHypercube, 4,
               {{"update", {"truncation", "moran"}, true, "s.toml:5: [[vary]] update"}}),
       "s.toml:5: [[vary]] update: a design varies numbers over an interval, and update is "
       "not one"},
      {design({"benefit=5:1"}), "FROM must be below TO"},
      // Each end within the setting's own range, so that the design's size does not decide
      // whether a point falls outside it.
      {design({"selection=1.5:4"}), "setting selection=1.5: a whole number from 1"},
      {design({"benefit=a:4"}), "--vary benefit=a:4: setting benefit=a: a decimal number"},
      {design({"benefit=1:101"}),
       "--vary benefit=1:101: setting benefit=101: a decimal number b "
       "with 0 <= b <= 100"},
      {design({"rounds=1:18446744073709551615"}),
       "rounds must be a whole number from 1 to 2147483647, not \"18446744073709551615\""},
      {design({"iterations=-5:6"}), "setting iterations=-5: a whole number from 1 to 100000"},
      {design({"benefit=1:5", "benefit=2:3"}), "varied twice"},
      {fixedToo, "both set"},
      {unseeded, "--design-seed"},
      {design({}), "--vary NAME=FROM:TO"},
      {design({"benefit=1:5"}, DesignKind::Saltelli, 400'000), "more than 1000000 points"},
      {design({"agents=20:60"}), "point "},  // a scenario needs its 100 agents: names the point
  };
  for (const auto& [given, message] : cases) {
    try {
      SweepGrid{given};
      ADD_FAILURE() << "accepted; expected " << message;
    } catch (const StudyError& error) {
      EXPECT_THAT(error.what(), HasSubstr(message));
    }
  }
  EXPECT_THROW(ParseSamplingDesign("saltelli:1"), StudyError);
  EXPECT_THROW(ParseSamplingDesign("lhs"), StudyError);
  EXPECT_THROW(ParseSamplingDesign("grid:4"), StudyError);
  EXPECT_EQ(SamplingDesignText(ParseSamplingDesign("saltelli:256")), "saltelli:256");
}

}  // namespace
}  // namespace zantrel::studies
