/*
 * Reads variations from text, checks a study design as a whole, and gives the settings of each of
 * its points by index. ParseVariation tells lists, ranges and intervals apart, OverrideDesign lays
 * one design over another, and GridPointCount refuses contradictions before it counts the points.
 * SweepGrid runs that count and then computes each point once on construction, so a bad point
 * fails there. Later At answers from the kept list, or computes the point again from the shared,
 * unchanging design. A SweepGrid built from finished settings has no design and uses its list
 * alone.
 */
#include "sweep_grid.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "decimal_range.hpp"
#include "study_error.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

// Gives one part more than there are separators: "a,,b" has an empty middle part and an empty text
// gives one empty part. ParseVariation relies on this when it counts the parts. The parts are
// views into the caller's text and must not outlive it.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::string Joined(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : ",") + value;
  return text;
}

// Two values of one setting that the model takes as the same (1 and 1.0, or decimals that
// differ only past the precision the model keeps: 99.999999999999999999 is 100 as a double) would
// make two points of the same settings, their runs the same. Values are compared as the model
// holds them, written back as --set reads them; a value that is no valid setting on its own is
// compared by its exact decimal, and refused later with its own message.
void RefuseRepeatedValues(const Variation& variation, const VariationWords& words) {
  std::map<std::string, std::string> seen;  // the value as compared -> as given
  // A setting of the model is set alone into one settings value, which is quick for the many
  // values of a long range; the scenario and the round limit are read as a study reads them.
  const bool alone =
      variation.Name != "scenario" && variation.Name != "start" && variation.Name != "rounds";
  // Reused for all the values. Set alone, each value overwrites the one before it and the other
  // settings keep their defaults; otherwise the whole object is replaced.
  ModelSettings scratch;
  // What is no decimal is compared by its own text. The prefixes "text " and "model " keep the
  // kinds of key from matching each other by chance.
  const auto exact = [](const std::string& value) {
    const auto decimal = ReadExactDecimal(value);
    return decimal ? (decimal->Negative ? "-" : "") + decimal->Plain : "text " + value;
  };
  for (const std::string& value : variation.Values) {
    std::string compared;
    try {
      if (alone) {
        SetSetting(scratch, variation.Name, value);
      } else {
        scratch = SettingsOf({{variation.Name, value}});
      }
      const ModelSettings& settings = scratch;
      // The discount keeps its text as given, and the model its extended value: compared by
      // that value's bits, shown as the first text given.
      if (variation.Name == "discount") {
        const ExtendedBits bits = settings.Discount.Bits();
        compared =
            "model " + std::to_string(bits.SignExponent) + ":" + std::to_string(bits.Significand);
      } else {
        compared = "model " + VariableText(settings, variation.Name);
      }
    } catch (const StudyError&) {
      compared = exact(value);
    } catch (const SettingError&) {
      compared = exact(value);
    }
    // try_emplace leaves the earlier entry in place, so the message can quote the value as it was
    // first given.
    const auto [earlier, added] = seen.try_emplace(compared, value);
    if (!added) {
      // True when two different decimals fall on one model value, as 99.999999999999999999 and 100
      // do. The message then explains why texts that look different count as the same.
      const bool rounded =
          compared.starts_with("model ") && ReadExactDecimal(value) &&
          ReadExactDecimal(earlier->second) &&
          ReadExactDecimal(value)->Plain != ReadExactDecimal(earlier->second)->Plain;
      // substr(6) cuts off the prefix "model ", which is 6 characters long. It is reached only
      // when rounded holds, and rounded requires that prefix.
      throw StudyError((variation.InFile ? variation.Source : words.Vary + " " + variation.Name) +
                       ": the value " +
                       (earlier->second == value
                            ? Quoted(value) + " is given twice"
                            : Quoted(earlier->second) + " is given again as " + Quoted(value)) +
                       (!rounded ? ""
                        : variation.Name == "discount"
                            ? " (the same number in the model's extended precision)"
                            : " (the model holds both as " + compared.substr(6) + ")") +
                       ", which would make two points of the same settings: give each value once");
    }
  }
}

}  // namespace

std::string VariationName(const Variation& variation) {
  // A variation from ParseVariation carries the text it was read from. One built in code, such as
  // the starts of an invasion study, may have none, and is then written as the option that would
  // give it.
  if (!variation.Source.empty()) return variation.Source;
  return "--vary " + variation.Name + "=" +
         (variation.Interval && variation.Values.size() == 2
              ? variation.Values[0] + ":" + variation.Values[1]
              : Joined(variation.Values));
}

Variation ParseVariation(std::string_view text, const std::string& option) {
  const auto equals = text.find('=');
  // The split is at the first '=', so a later one stays in the values. At position 0 the name
  // would be empty.
  if (equals == std::string_view::npos || equals == 0) {
    throw StudyError(option + " \"" + std::string(text) +
                     "\": write NAME=V1,V2,... or NAME=FROM:STEP:TO, with NAME one of " +
                     VariableNamesText());
  }
  Variation variation;
  variation.Name = std::string(text.substr(0, equals));
  if (!IsVariableName(variation.Name)) {
    throw StudyError(option + ": unknown setting \"" + variation.Name + "\": use one of " +
                     VariableNamesText());
  }
  const std::string_view values = text.substr(equals + 1);
  if (values.empty()) {
    throw StudyError(option + " " + variation.Name +
                     "= has no values: list them (V1,V2,...) or "
                     "give a range FROM:STEP:TO");
  }
  // A list of populations holds colons of its own (1:60+21:40), never a range.
  const bool listOnly = CanonicalName(variation.Name) == "start" || variation.Name == "stop";
  // The number of parts decides the form: 0:1:3 has three and is a range, 0:3 has two and is an
  // interval, and 1,2,3 has one and is a list. For names that take lists only, the count is
  // ignored.
  const auto range = SplitOn(values, ':');
  if (range.size() == 3 && !listOnly) {
    try {
      // The limit bounds this one range, before a tiny step can fill the memory. The product over
      // several variations is bounded in GridPointCount.
      variation.Values = DecimalRange(range[0], range[1], range[2], MaxGridPoints);
    } catch (const StudyError& error) {
      throw StudyError(option + " " + std::string(text) + ": " + error.what());
    }
  } else if (range.size() == 2 && !listOnly) {
    // A setting that is no number has no interval: its values joined by ':' are a list mistyped.
    if (!IsIntervalName(variation.Name)) {
      throw StudyError(option + " " + std::string(text) + ": " + variation.Name +
                       " is no number, so it has no interval FROM:TO: list its values, " +
                       variation.Name + "=" + std::string(range[0]) + "," + std::string(range[1]));
    }
    // Only the two ends are stored, still as text. Whether they are numbers in ascending order is
    // checked by CheckInterval when the points are counted.
    variation.Values = {std::string(range[0]), std::string(range[1])};
    variation.Interval = true;
  } else if (range.size() == 1 || listOnly) {
    for (const std::string_view value : SplitOn(values, ',')) {
      if (value.empty()) {
        throw StudyError(option + " " + std::string(text) + ": an empty value in the list");
      }
      variation.Values.emplace_back(value);
    }
  } else {
    throw StudyError(option + " " + std::string(text) +
                     ": a range is FROM:STEP:TO, three numbers, and an interval FROM:TO");
  }
  variation.Source = option + " " + std::string(text);
  return variation;
}

StudyDesign OverrideDesign(const StudyDesign& base, const StudyDesign& given) {
  // Looks among both the fixed and the varied settings, so that fixing a name removes a variation
  // of it from the base and varying a name removes its fixed value. Otherwise GridPointCount would
  // refuse the merged design as both set and varied.
  const auto named = [&](std::string_view name) {
    for (const auto& [fixed, value] : given.Fixed) {
      if (CanonicalName(fixed) == CanonicalName(name)) return true;
    }
    for (const Variation& variation : given.Varied) {
      if (CanonicalName(variation.Name) == CanonicalName(name)) return true;
    }
    return false;
  };
  StudyDesign result;
  // A grid is also the default, so a given grid cannot be told from no design given, and the
  // base's design stays. The seed is taken over separately, which lets a new seed be given for the
  // base's design.
  result.Sampling = given.Sampling.Kind != DesignKind::Grid ? given.Sampling : base.Sampling;
  if (given.Sampling.Seed) result.Sampling.Seed = given.Sampling.Seed;
  for (const auto& assignment : base.Fixed) {
    if (!named(assignment.first)) result.Fixed.push_back(assignment);
  }
  for (const Variation& variation : base.Varied) {
    if (!named(variation.Name)) result.Varied.push_back(variation);
  }
  // What is given goes after what remains of the base. In a grid the last variation changes
  // fastest, so this order also decides how the points are numbered.
  result.Fixed.insert(result.Fixed.end(), given.Fixed.begin(), given.Fixed.end());
  result.Varied.insert(result.Varied.end(), given.Varied.begin(), given.Varied.end());
  return result;
}

void CheckSweepSize(std::int64_t points, std::int64_t runs, bool confirmed,
                    const std::string& confirm) {
  // Divides instead of multiplying, so that a huge product cannot overflow. With a limit of 1000
  // and 300 runs, 1000 / 300 is 3: 3 points pass with 900 runs and 4 are refused with 1200. Unless
  // confirmed, runs must not be 0.
  if (confirmed || (runs <= MaxSweepRuns && points <= MaxSweepRuns / runs)) return;
  throw StudyError("the sweep has " + Plural(points, "point") + " x " + Plural(runs, "run") +
                   ", more than " + std::to_string(MaxSweepRuns) + " runs in all: " + confirm +
                   " to run it anyway, or vary fewer values");
}

VariationWords FileVariationWords() {
  // The texts fill the fields of VariationWords by position, so their order must follow that of
  // its declaration.
  return {"[[vary]]",
          "[[vary]]",
          "from and to alone",
          "from, step and to",
          "design = \"lhs:N\", \"sobol:N\" or \"saltelli:N\"",
          "[set]"};
}

std::int64_t GridPointCount(const StudyDesign& design, const VariationWords& optionWords) {
  const VariationWords fileWords = FileVariationWords();
  const bool sampled = design.Sampling.Kind != DesignKind::Grid;
  if (sampled && design.Varied.empty()) {
    throw StudyError("--design " + SamplingDesignText(design.Sampling) +
                     " samples intervals: give them as --vary NAME=FROM:TO");
  }
  if (sampled && !design.Sampling.Seed) {
    throw StudyError("--design " + SamplingDesignText(design.Sampling) +
                     " draws its points from a seed: give --seed or --design-seed, so that the "
                     "study can be repeated and resumed");
  }
  // A grid without variations has this one point, made of the fixed settings alone.
  std::size_t points = 1;
  for (std::size_t k = 0; k < design.Varied.size(); ++k) {
    const Variation& variation = design.Varied[k];
    const std::string given = VariationName(variation);
    const VariationWords& words = variation.InFile ? fileWords : optionWords;
    // Must stand before the division by the number of values further down.
    if (variation.Values.empty()) throw StudyError(given + " has no values");
    for (std::size_t j = 0; j < k; ++j) {
      if (CanonicalName(design.Varied[j].Name) == CanonicalName(variation.Name)) {
        throw StudyError(given + ": " + variation.Name +
                         " is varied twice: give all its values in one " + words.Once);
      }
    }
    if (sampled && !IsIntervalName(variation.Name)) {
      throw StudyError(given + ": a design varies numbers over an interval, and " + variation.Name +
                       " is not one: vary one of " + IntervalNames() +
                       " (give the others a value with " + words.Set + ")");
    }
    if (sampled && !variation.Interval) {
      throw StudyError(given + ": a design samples intervals: give " + words.Interval);
    }
    if (!sampled && variation.Interval) {
      throw StudyError(given + " is an interval, which only a design samples: give " +
                       words.Design + ", or " + words.Range);
    }
    if (variation.Interval) {
      try {
        // Both ends are present here if the variation came from ParseVariation, which stores two
        // values whenever it sets Interval. Code that builds an interval itself must do the same.
        CheckInterval(variation.Name, variation.Values[0], variation.Values[1]);
      } catch (const StudyError& error) {
        throw StudyError(given + ": " + error.what());
      }
    } else {
      RefuseRepeatedValues(variation, words);
    }
    for (const auto& [name, value] : design.Fixed) {
      if (CanonicalName(name) == CanonicalName(variation.Name)) {
        throw StudyError(variation.Name + " is both set (" + name + "=" + value +
                         ") and varied: drop one of the two");
      }
    }
    // The two values of an interval are its ends and say nothing of the number of points, which is
    // worked out from the design after the loop.
    if (sampled) continue;
    // Tested before the product is formed, so it can neither pass the limit nor wrap. With a limit
    // of 10 and 3 values, 10 / 3 is 3: 3 points so far may grow to 9, but 4 would make 12 and are
    // refused.
    if (points > MaxGridPoints / variation.Values.size()) {
      throw StudyError("the grid has more than " + std::to_string(MaxGridPoints) +
                       " points: vary fewer settings or fewer values");
    }
    points *= variation.Values.size();
  }
  if (sampled) {
    return SampledPointCount(design.Sampling, design.Varied.size(),
                             static_cast<std::int64_t>(MaxGridPoints));
  }
  return static_cast<std::int64_t>(points);
}

// Members are initialised in the order of their declaration, so design_ must be declared before
// count_, which reads it. The design is const and shared, so copies of the grid refer to the same
// one.
SweepGrid::SweepGrid(StudyDesign design)
    : design_(std::make_shared<const StudyDesign>(std::move(design))),
      count_(GridPointCount(*design_)) {
  // Every point is checked before any runs, so that a study never stops halfway on a bad one.
  // Those of a small grid are kept, so that its runs do not read their settings again.
  const bool keep = count_ <= KeptGridPoints;
  if (keep) listed_.reserve(static_cast<std::size_t>(count_));
  for (std::int64_t point = 0; point < count_; ++point) {
    // Computed even when it is not kept, because Compute throws for a point whose settings do not
    // fit together.
    ModelSettings settings = Compute(point);
    if (keep) listed_.push_back(std::move(settings));
  }
}

SweepGrid::SweepGrid(std::initializer_list<ModelSettings> points)
    : SweepGrid(std::vector<ModelSettings>(points)) {}

// No design is set, so the settings are taken as they are, without the checks of the other
// constructor. count_ reads listed_ after the move into it and has to be declared after it.
SweepGrid::SweepGrid(std::vector<ModelSettings> points)
    : listed_(std::move(points)), count_(static_cast<std::int64_t>(listed_.size())) {}

// `point` must be from 0 to Count() - 1; it is not checked here. A grid without a design has to
// answer from the list, since Compute reads the design.
ModelSettings SweepGrid::At(std::int64_t point) const {
  if (!listed_.empty()) return listed_[static_cast<std::size_t>(point)];
  return Compute(point);
}

// The points of one Saltelli base share a group, and otherwise each point is a group of its own.
// With 3 varied settings a base has 5 points, so points 0 to 4 are group 0 and points 5 to 9 are
// group 1.
std::int64_t SweepGrid::SeedGroupOf(std::int64_t point) const {
  if (design_ && design_->Sampling.Kind == DesignKind::Saltelli) {
    return SaltelliPlaceOf(point, design_->Varied.size()).Base;
  }
  return point;
}

std::int64_t SweepGrid::SeedGroups() const {
  // Groups are numbered from 0 and do not fall as the points go on, so the last point has the
  // highest: 10 points in groups of 5 give 1 + 1 = 2.
  return count_ > 0 ? SeedGroupOf(count_ - 1) + 1 : 0;
}

// Gives the same number as SweepGrid::SeedGroups but from the design alone, without computing the
// settings of its points. The design itself is still checked by GridPointCount.
std::int64_t SeedGroupCount(const StudyDesign& design) {
  const std::int64_t points = GridPointCount(design);
  if (design.Sampling.Kind != DesignKind::Saltelli || points == 0) return points;
  return SaltelliPlaceOf(points - 1, design.Varied.size()).Base + 1;
}

ModelSettings SweepGrid::Compute(std::int64_t point) const {
  // The fixed settings go first and the varied ones are appended behind them. PointSettings counts
  // on this order to find the varied ones at the end.
  std::vector<SettingAssignment> assignments = design_->Fixed;
  const std::size_t varied = design_->Varied.size();
  if (design_->Sampling.Kind != DesignKind::Grid) {
    for (std::size_t k = 0; k < varied; ++k) {
      const Variation& variation = design_->Varied[k];
      assignments.emplace_back(
          variation.Name, IntervalValue(variation.Name, variation.Values[0], variation.Values[1],
                                        UnitCoordinate(design_->Sampling, varied, point, k)));
    }
    return PointSettings(point, assignments, varied);
  }
  // The index of each variation's value: the digits of `point`, the last variation lowest.
  std::vector<std::size_t> index(varied, 0);
  auto rest = static_cast<std::size_t>(point);
  // With 2 values and then 3 values, point 4 gives 4 % 3 = 1 for the last variation, leaves 4 / 3
  // = 1, and gives 1 % 2 = 1 for the first: the second value of each. The test k-- > 0 lets an
  // unsigned index count down through 0 and stop.
  for (std::size_t k = varied; k-- > 0;) {
    index[k] = rest % design_->Varied[k].Values.size();
    rest /= design_->Varied[k].Values.size();
  }
  for (std::size_t k = 0; k < varied; ++k) {
    assignments.emplace_back(design_->Varied[k].Name, design_->Varied[k].Values[index[k]]);
  }
  return PointSettings(point, assignments, varied);
}

ModelSettings SweepGrid::PointSettings(std::int64_t point,
                                       const std::vector<SettingAssignment>& assignments,
                                       std::size_t varied) const {
  try {
    return SettingsOf(assignments);
  } catch (const StudyError& error) {
    if (varied == 0) throw;  // a batch has no points to name
    std::string described;
    // Starts at the first varied setting, so that the message names only what sets this point
    // apart and leaves out the fixed settings common to all.
    for (std::size_t k = assignments.size() - varied; k < assignments.size(); ++k) {
      described +=
          (described.empty() ? "" : ", ") + assignments[k].first + "=" + assignments[k].second;
    }
    throw StudyError("point " + std::to_string(point) + " (" + described + "): " + error.what());
  }
}

std::vector<ModelSettings> ExpandGrid(const StudyDesign& design) {
  // Building the grid checks the design and each point. A grid too large to be kept computes every
  // point a second time in the loop below.
  const SweepGrid grid(design);
  std::vector<ModelSettings> points;
  points.reserve(static_cast<std::size_t>(grid.Count()));
  for (std::int64_t point = 0; point < grid.Count(); ++point) points.push_back(grid.At(point));
  return points;
}

}  // namespace zantrel::studies
