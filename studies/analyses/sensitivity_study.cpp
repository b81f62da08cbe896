/*
 * Turns the CSVs of a sweep into Sobol indices of each outcome and prints them as a table or a
 * CSV. SensitivityOf sums the runs into one PointData per point, so the rows can come in any
 * order; only when all study rows are in does it add the trajectories' final measures. It then
 * finds which settings vary, checks that the points form N blocks of k + 2, and reads from the
 * values which place of a block takes which setting. The per-point means go to
 * EstimateSobolIndices in point order. The two text functions work from the finished result alone.
 */
#include "sensitivity_study.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "design_points.hpp"
#include "formatted_text.hpp"
#include "number_text.hpp"
#include "outcome_reader.hpp"
#include "study_coverage.hpp"
#include "summary_table.hpp"
#include "sweep_grid.hpp"
#include "trajectory_reader.hpp"

namespace zantrel::studies {

namespace {

// The settings a design may vary, in the order of the CSV's columns.
std::vector<std::string> IntervalColumns() {
  // A name's position in this list is its column number: PointData::Values, `varied` and the
  // lookups in SensitivityOf all index by it, so they must share one order.
  std::vector<std::string> names;
  for (const std::string& name : StudyVariableNames()) {
    if (IsIntervalName(name)) names.push_back(name);
  }
  return names;
}

// What the study keeps of each point: its values of those settings, and the sums of its
// outcomes over its runs.
struct PointData {
  // The vector of points grows to the highest point number met, so an entry can exist before, or
  // without, a row of its own.
  bool Seen = false;
  std::vector<double> Values;
  std::int64_t Runs = 0;
  double Rounds = 0;
  // Group g is at g - 1. A run whose largest count is shared adds 1 to each of the tied groups, so
  // the shares of a point can sum to more than 1.
  std::array<double, GroupTotal> Won{};
  std::array<double, MeasureTotal> Measure{};
  // Counted per measure and apart from Runs, since a run's last row may lack some measures; each
  // mean divides by its own count.
  std::array<std::int64_t, MeasureTotal> Measured{};
};

// An outcome: where its value comes from.
struct Outcome {
  enum class Kind { Won, Rounds, Measure } Type;
  int Index = 0;  // group 1..9, or measure 0..MeasureTotal-1
  std::string Name;
};

// Built from the front end's own option names, so that the message names options its user can
// type.
std::string OutcomeNames(const SensitivityOptionNames& names) {
  return "a group (NonCoop, \"C_Alt 10.0\", ..., g1..g9: the share of runs it won), rounds, or a "
         "measure of " +
         names.Trajectories + " written with " + names.Measures +
         " (given_total, payoff_g5, standing_1, ...)";
}

// Lists every outcome as groups, then rounds, then measures, and picks the asked ones from that
// list in the order asked. Without a request it returns the list itself, less the measures when
// there are no trajectories.
std::vector<Outcome> ChosenOutcomes(const std::vector<std::string>& asked, bool measures,
                                    const SensitivityOptionNames& names) {
  std::vector<Outcome> all;
  for (int g = 1; g <= GroupTotal; ++g)
    all.push_back({Outcome::Kind::Won, g, "won " + GroupName(g)});
  all.push_back({Outcome::Kind::Rounds, 0, "rounds"});
  for (int m = 0; m < MeasureTotal; ++m) {
    all.push_back(
        {Outcome::Kind::Measure, m, std::string(MeasureNames[static_cast<std::size_t>(m)])});
  }
  if (asked.empty()) {
    // Relies on the order above: the first GroupTotal + 1 entries are the groups and rounds, and
    // the measures are cut off behind them.
    if (!measures) all.resize(GroupTotal + 1);
    return all;
  }
  std::vector<Outcome> chosen;
  for (const std::string& name : asked) {
    const auto found = std::find_if(all.begin(), all.end(), [&](const Outcome& outcome) {
      if (outcome.Type == Outcome::Kind::Won) {
        // A group answers to three names: its GroupName, "g" with its number, and the "won ..."
        // name that the results print.
        return name == GroupName(outcome.Index) || name == "g" + std::to_string(outcome.Index) ||
               name == outcome.Name;
      }
      return name == outcome.Name;
    });
    if (found == all.end()) {
      throw StudyError(names.Outcome + " \"" + name + "\": unknown outcome: use " +
                       OutcomeNames(names));
    }
    // The measures stay in the list even without trajectories, so that a known measure gets this
    // message and not "unknown outcome".
    if (found->Type == Outcome::Kind::Measure && !measures) {
      throw StudyError(names.Outcome + " " + name + " is a measure of the trajectories: give " +
                       names.Trajectories + " written with " + names.Measures);
    }
    // The same outcome twice, by any of its names, would be a second table of the same indices.
    const auto earlier = std::find_if(chosen.begin(), chosen.end(), [&](const Outcome& outcome) {
      return outcome.Name == found->Name;
    });
    if (earlier != chosen.end()) {
      throw StudyError(names.Outcome + " \"" + name + "\" names " + found->Name +
                       " again: give each outcome once");
    }
    chosen.push_back(*found);
  }
  return chosen;
}

// The mean of an outcome over a point's runs. Runs must not be 0, which SensitivityOf ensures by
// refusing points without rows; a measure that no run of the point gave is NaN, which later keeps
// the whole outcome out of the indices.
double ValueOf(const Outcome& outcome, const PointData& point) {
  switch (outcome.Type) {
    case Outcome::Kind::Won:
      return point.Won[static_cast<std::size_t>(outcome.Index - 1)] /
             static_cast<double>(point.Runs);
    case Outcome::Kind::Rounds:
      return point.Rounds / static_cast<double>(point.Runs);
    case Outcome::Kind::Measure: {
      const auto m = static_cast<std::size_t>(outcome.Index);
      return point.Measured[m] ? point.Measure[m] / static_cast<double>(point.Measured[m])
                               : std::numeric_limits<double>::quiet_NaN();
    }
  }
  return 0;
}

// Marked noreturn, so callers can go on after it as if the condition they tested were false.
[[noreturn]] void NotSaltelli(const std::string& why) {
  throw StudyError("the study is not a Saltelli design (sweep --design saltelli:N): " + why);
}

// The settings that the design varies, in its own order: setting order[m] is the one that
// point A_B^(m+1) of each base takes from B. Told from the points themselves: A_B^i is A but
// for one setting, where it is B.
std::vector<std::size_t> DesignOrder(const std::vector<PointData>& points,
                                     const std::vector<std::size_t>& varied) {
  const std::size_t k = varied.size();
  // A block is A, then A_B^1 to A_B^k, then B. With k = 3 it is 5 points long: base 2 has A at
  // point 10, the mixed points at 11 to 13 and B at 14.
  const std::size_t block = k + 2;
  // The value k, one past the last valid position, marks a place whose setting is not yet known.
  std::vector<std::size_t> order(k, varied.size());
  for (std::size_t m = 1; m <= k; ++m) {
    // The caller has checked that the points fill whole blocks; otherwise the last block's B would
    // be read past the end.
    for (std::size_t base = 0; base * block < points.size(); ++base) {
      const PointData& a = points[base * block];
      const PointData& b = points[base * block + k + 1];
      const PointData& ab = points[base * block + m];
      for (std::size_t j = 0; j < k; ++j) {
        const std::size_t column = varied[j];
        // A value equal to A's tells nothing: the place may take another setting from B, or A and
        // B may agree in this one. Another base can still settle it.
        if (ab.Values[column] == a.Values[column]) continue;
        // A setting that departs from A must hold B's value, and must be the same setting in every
        // base. If place 1 took setting 0 in base 0 and takes setting 2 in base 1, the points are
        // refused.
        if (ab.Values[column] != b.Values[column] || (order[m - 1] != k && order[m - 1] != j)) {
          NotSaltelli("point " + std::to_string(base * block + m) + " differs from point " +
                      std::to_string(base * block) +
                      " in a setting other than the one its place takes from point " +
                      std::to_string(base * block + k + 1));
        }
        order[m - 1] = j;
      }
    }
    if (order[m - 1] == k) NotSaltelli("no point takes a setting of its own from B");
  }
  // Sorted as a copy, because `order` itself must stay by place. With no duplicates among k
  // positions below k, it is a permutation: every varied setting has exactly one place.
  std::vector<std::size_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    NotSaltelli("two places of a base point take the same setting from B");
  }
  return order;
}

// Low stands for both bounds here, as SensitivityOf sets the two to NaN together when the seeds
// are common.
std::string Interval(const IndexEstimate& estimate) {
  if (std::isnan(estimate.Low)) return "-";
  return FormattedText("%.3f..%.3f", estimate.Low, estimate.High);
}

// NaN becomes an empty CSV cell, so that a missing interval is not read as a number.
std::string Number(double value) {
  return std::isnan(value) ? std::string() : DecimalText(value);
}

}  // namespace

// Works in a fixed sequence: outcomes, study rows, gaps, trajectories, varied settings, block
// structure, indices. Each step leans on the checks before it, such as the range of a trajectory's
// point on the final number of points.
SensitivityResult SensitivityOf(const SensitivityRequest& request, StudyInputs& inputs,
                                const ScratchStreams& scratch) {
  const bool measures = !request.TrajectoriesPath.empty();
  // Checked before any file is read.
  const std::vector<Outcome> outcomes = ChosenOutcomes(request.Outcomes, measures, request.Names);
  const std::vector<std::string> columns = IntervalColumns();
  std::vector<PointData> points;
  // The settings outside the interval columns, joined to one text from the first row. Every later
  // row, in whichever CSV, must give the same text.
  std::optional<std::string> restKey;
  std::optional<ModelSettings> first;
  StudyCoverage coverage(scratch);
  SensitivityResult result;
  bool anyCommon = false;
  for (const std::string& path : request.StudyPaths) {
    const StudyInputs::Opened opened = inputs.Open(path, "study CSV");
    ReadStudyRows(opened.Stream, opened.Name, [&](const StudyRow& row) {
      coverage.Add(path, row);
      // One row without independent seeds is enough to drop the intervals of the whole study.
      anyCommon = anyCommon || !row.IndependentFrom;
      // Must come before the cast to an index below: a negative point would turn into a huge one.
      if (!row.CommonLayout || row.Point < 0) {
        NotSaltelli(opened.Name + " is in an older layout, which designs do not write");
      }
      const ModelSettings& settings = row.Study->Settings;
      std::string rest;
      for (const std::string& name : StudyVariableNames()) {
        // The comma keeps neighbouring values apart: without it, 1 and 23 would join to the same
        // text as 12 and 3.
        if (!IsIntervalName(name)) rest += VariableText(settings, name) + ',';
      }
      if (!restKey) {
        restKey = rest;
        first = settings;
      } else if (rest != *restKey) {
        throw StudyError(opened.Name +
                         ": its rows hold more than one study (they differ in a "
                         "setting that a design does not vary): give the CSVs of one design");
      }
      const auto index = static_cast<std::size_t>(row.Point);
      // Grown before the reference is taken, since a resize can move the elements.
      if (index >= points.size()) points.resize(index + 1);
      PointData& point = points[index];
      std::vector<double> values;
      for (const std::string& name : columns) {
        values.push_back(ParseDecimal(VariableText(settings, name)).value_or(0));
      }
      // The first row of a point fixes its values; the others, perhaps from another shard, must
      // match them exactly.
      if (!point.Seen) {
        point.Seen = true;
        point.Values = std::move(values);
      } else if (point.Values != values) {
        throw StudyError(opened.Name + ": point " + std::to_string(row.Point) +
                         " comes with two sets of settings: give the CSVs of one design");
      }
      ++point.Runs;
      ++result.Runs;
      point.Rounds += row.Outcome.Rounds;
      // Entry 0 is skipped, as the groups are numbered from 1.
      const auto largest =
          *std::max_element(row.Outcome.GroupCount.begin() + 1, row.Outcome.GroupCount.end());
      for (int g = 1; g <= GroupTotal; ++g) {
        // With counts of 40, 40 and 20, both groups of 40 are credited with a win.
        if (row.Outcome.GroupCount[g] == largest) point.Won[static_cast<std::size_t>(g - 1)] += 1;
      }
    });
  }
  if (points.empty()) throw StudyError("the study CSVs hold no runs");
  // Rows for points 0 and 2 alone make three entries, with point 1 unseen. Past this loop every
  // point has a run, so the means can divide by Runs.
  for (std::size_t p = 0; p < points.size(); ++p) {
    if (!points[p].Seen) {
      NotSaltelli("point " + std::to_string(p) + " has no runs: give every part of the study");
    }
  }

  if (measures) {
    const StudyInputs::Opened opened = inputs.Open(request.TrajectoriesPath, "trajectory CSV");
    TrajectoryReader reader(opened.Stream, opened.Name);
    TrajectoryRow row;
    std::optional<TrajectoryRow> last;
    // Adds the final values of the run that has just ended, taken from its last row. Does nothing
    // before the first row, or when the file has none.
    const auto finish = [&] {
      if (!last) return;
      if (!last->Sweep || !last->Extras.Measures) {
        throw StudyError(opened.Name + ": its trajectories hold no measures: give the " +
                         request.Names.Trajectories + " of the sweep, written with " +
                         request.Names.Measures);
      }
      // The point number comes from another file than the study rows, so it is checked before it
      // is used as an index.
      if (last->Point < 0 || static_cast<std::size_t>(last->Point) >= points.size()) {
        throw StudyError(opened.Name + ": line " + std::to_string(last->Line) + " is of point " +
                         std::to_string(last->Point) + ", which the study CSVs do not hold");
      }
      PointData& point = points[static_cast<std::size_t>(last->Point)];
      for (std::size_t m = 0; m < static_cast<std::size_t>(MeasureTotal); ++m) {
        if (!last->Measures[m]) continue;
        point.Measure[m] += *last->Measures[m];
        ++point.Measured[m];
      }
    };
    while (reader.Next(row)) {
      // A change of point or run ends the run before it. This needs the rows of a run to stand
      // together: a run split in two would be added twice.
      if (last && (row.Point != last->Point || row.Run != last->Run)) finish();
      last = row;
    }
    // No row follows the last run to end it, so it is added here.
    finish();
  }

  // Column numbers, ascending, of the settings in which some point differs from the first. Their
  // count is the design's k.
  std::vector<std::size_t> varied;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    for (const PointData& point : points) {
      if (point.Values[c] != points.front().Values[c]) {
        varied.push_back(c);
        break;
      }
    }
  }
  const std::size_t k = varied.size();
  if (k == 0) NotSaltelli("no setting differs between its points");
  // With k = 3 a block has 5 points: 10 points are two bases and pass, 12 do not divide, and 5 are
  // a single base, too few.
  if (points.size() % (k + 2) != 0 || points.size() / (k + 2) < 2) {
    NotSaltelli(std::to_string(points.size()) + " points are not N x (" + std::to_string(k) +
                " + 2) for the " + std::to_string(k) + " settings varied, N >= 2");
  }
  const std::vector<std::size_t> order = DesignOrder(points, varied);
  // Each m is a position in `varied`, not a column, hence the double lookup. Settings thereby
  // follows the places in the block, the order in which the indices are later matched to names.
  for (const std::size_t m : order) {
    result.Settings.push_back(columns[varied[m]]);
    double least = 0, largest = 0;
    bool seen = false;
    for (const PointData& point : points) {
      if (!point.Seen) continue;
      const double value = point.Values[varied[m]];
      least = seen ? std::min(least, value) : value;
      largest = seen ? std::max(largest, value) : value;
      seen = true;
    }
    result.Ranges += (result.Ranges.empty() ? "varied: " : "; ") + columns[varied[m]] + " " +
                     DecimalText(least) + " to " + DecimalText(largest);
  }
  // What the points share: the settings but those varied.
  result.Description = StudyDescription(*first, result.Settings);
  result.Points = static_cast<std::int64_t>(points.size());
  result.BasePoints = result.Points / static_cast<std::int64_t>(k + 2);
  result.CoverageProblems = coverage.Problems();
  // True only when every study row had independent seeds.
  result.IndependentSeeds = !anyCommon;

  for (const Outcome& outcome : outcomes) {
    std::vector<double> values;
    values.reserve(points.size());
    bool whole = true;
    for (const PointData& point : points) {
      values.push_back(ValueOf(outcome, point));
      // A single point without a value rules the outcome out, since each point has its own role in
      // its block and cannot be left out.
      whole = whole && !std::isnan(values.back());
    }
    if (!whole) {
      result.Constant.push_back(outcome.Name + " (not at every point)");
      continue;
    }
    SobolIndices indices = EstimateSobolIndices(values, k);
    // Only the bounds are cleared; the estimates of S1 and ST stay.
    if (!result.IndependentSeeds) {
      for (SettingIndices& setting : indices.Settings) {
        for (IndexEstimate* estimate : {&setting.First, &setting.Total}) {
          estimate->Low = estimate->High = std::numeric_limits<double>::quiet_NaN();
        }
      }
    }
    // Written as a negation so that a NaN variance is also caught here; `Variance <= 0` would let
    // it through.
    if (!(indices.Variance > 0)) {
      result.Constant.push_back(outcome.Name);
      continue;
    }
    result.Outcomes.push_back({outcome.Name, std::move(indices)});
  }
  return result;
}

// One row for each outcome and setting, with the columns widened to the longest names.
std::string SensitivityTableText(const SensitivityResult& result) {
  std::string text =
      "sensitivity of " + result.Description + ": " + std::to_string(result.BasePoints) +
      " base points x (" + std::to_string(result.Settings.size()) +
      " + 2) = " + Plural(result.Points, "point") + ", " + Plural(result.Runs, "run") + "\n";
  if (result.IndependentSeeds) {
    text +=
        "first-order S1 (Saltelli 2010) and total-order ST (Jansen 1999) Sobol indices of each "
        "point's mean outcome, 95 % bootstrap intervals (" +
        std::to_string(BootstrapResamples) + " resamples of the base points)\n";
  } else {
    text +=
        "first-order S1 (Saltelli 2010) and total-order ST (Jansen 1999) Sobol indices of each "
        "point's mean outcome, without intervals: the base points ran the same seeds "
        "(seeds=common), and a bootstrap of them takes them for independent (seeds=independent, "
        "the designs' own, gives intervals)\n";
  }
  // 7 is the length of the headings "outcome" and "setting", the least width of both columns.
  std::size_t wide = 7;
  for (const OutcomeSensitivity& outcome : result.Outcomes)
    wide = std::max(wide, outcome.Outcome.size());
  std::size_t settingWide = 7;
  for (const std::string& name : result.Settings) settingWide = std::max(settingWide, name.size());
  const auto pad = [](std::string s, std::size_t n) {
    // Only lengthens: the max keeps a text longer than n from being cut.
    s.resize(std::max(s.size(), n), ' ');
    return s;
  };
  // The widths match those of the rows below. 13 holds an interval such as -0.012..0.345, with one
  // sign and one digit before each point.
  text += pad("outcome", wide) + "  " + pad("setting", settingWide) +
          FormattedText("  %7s  %-13s  %7s  %-13s\n", "S1", "interval", "ST", "interval");
  for (const OutcomeSensitivity& outcome : result.Outcomes) {
    for (std::size_t i = 0; i < result.Settings.size(); ++i) {
      const SettingIndices& s = outcome.Indices.Settings[i];
      // The outcome's name stands only on its first row; the rest are padded blank to keep the
      // columns aligned.
      text += pad(i == 0 ? outcome.Outcome : "", wide) + "  " +
              pad(result.Settings[i], settingWide) +
              FormattedText("  %7.3f  %-13s  %7.3f  %-13s\n", s.First.Value,
                            Interval(s.First).c_str(), s.Total.Value, Interval(s.Total).c_str());
    }
  }
  if (!result.Constant.empty()) {
    std::string names;
    for (const std::string& name : result.Constant) names += (names.empty() ? "" : ", ") + name;
    text += "the same at every point, so without indices: " + names + "\n";
  }
  return text;
}

// One line for each outcome and setting; the variance belongs to the outcome, so it repeats on
// each of its lines.
std::string SensitivityCsvText(const SensitivityResult& result) {
  std::string text =
      "outcome,setting,first,first_low,first_high,total,total_low,total_high,variance\n";
  for (const OutcomeSensitivity& outcome : result.Outcomes) {
    for (std::size_t i = 0; i < result.Settings.size(); ++i) {
      const SettingIndices& s = outcome.Indices.Settings[i];
      text += outcome.Outcome + ',' + result.Settings[i];
      // This order must match the header's columns, which are written separately above.
      for (const double value : {s.First.Value, s.First.Low, s.First.High, s.Total.Value,
                                 s.Total.Low, s.Total.High, outcome.Indices.Variance}) {
        text += ',' + Number(value);
      }
      text += '\n';
    }
  }
  return text;
}

}  // namespace zantrel::studies
