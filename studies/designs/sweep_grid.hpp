#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design_points.hpp"
#include "model_settings.hpp"
#include "study_variables.hpp"

namespace zantrel::studies {

// One varied setting and its values, as texts that SetSetting reads; or, for a design, the
// interval it samples.
struct Variation {
  Variation() = default;
  Variation(std::string name, std::vector<std::string> values, bool interval = false,
            std::string source = {})
      : Name(std::move(name)),
        Values(std::move(values)),
        Interval(interval),
        Source(std::move(source)) {}

  std::string Name;
  std::vector<std::string> Values;  // of an interval: FROM and TO
  bool Interval = false;
  // Where it was given, as messages name it: "--vary benefit=1:3", "sweep.toml:7: [[vary]]
  // benefit"; empty: the option's words.
  std::string Source;
  // Given by an experiment file's [[vary]], whose refusals say what to write in the file.
  bool InFile = false;
};

// How a front end's user writes what the refusals of a variation ask for, so that a message
// says what to write where the variation came from: the command line's options unless told.
struct VariationWords {
  std::string Vary = "--vary";                 // names a variation: "--vary benefit"
  std::string Once = "--vary";                 // "give all its values in one --vary"
  std::string Interval = "FROM:TO";            // what a design samples
  std::string Range = "a range FROM:STEP:TO";  // what a grid takes
  std::string Design = "--design lhs:N, sobol:N or saltelli:N";
  std::string Set = "--set or the options";  // where the settings that are not varied go
};

// The words of an experiment file's [[vary]] tables.
VariationWords FileVariationWords();

// What messages call a variation: its Source, or "--vary NAME=VALUES".
std::string VariationName(const Variation& variation);

// `NAME=V1,V2,...`, `NAME=FROM:STEP:TO`, or the interval `NAME=FROM:TO` that a design samples. In
// a list, a value of `stop` or `start` that holds several parts joins them with '+'
// (stop=steady+uniform-group,none). `option` names what gave it in messages ("--vary").
// Throws StudyError.
Variation ParseVariation(std::string_view text, const std::string& option = "--vary");

// What a study fixes and what it varies.
struct StudyDesign {
  std::vector<SettingAssignment> Fixed;  // name=value, including scenario and rounds
  std::vector<Variation> Varied;         // in the order given; the last varies fastest
  SamplingDesign Sampling;               // the grid of the values, or a design over intervals
};

// `base` with what `given` names put in place: a setting that `given` fixes or varies replaces
// the same setting, fixed or varied, of `base`. So the options override an experiment file.
StudyDesign OverrideDesign(const StudyDesign& base, const StudyDesign& given);

// The most points a grid may have.
inline constexpr std::size_t MaxGridPoints = 1'000'000;

// How many points the design's grid has, the product of the numbers of values (or the points
// of a sampling design over its intervals), without making any point; checks the design (each
// setting varied once, not also set, no value twice, at most MaxGridPoints points), its
// refusals in `words`, or in the file's words for a variation of a file. Throws StudyError.
std::int64_t GridPointCount(const StudyDesign& design, const VariationWords& words = {});

// The points of a study: a grid of varied settings, of which point k's settings are computed
// from k when they are needed, so that a grid of many points costs no memory per point; or
// points listed whole. Point k of a grid: the last variation moves fastest. Point k of a
// sampling design: its coordinates at k (see UnitCoordinate), each written as a decimal.
class SweepGrid {
 public:
  SweepGrid() = default;
  // Checks the design and the settings of every point, keeping none of them; a point that
  // fails is named in the message. Throws StudyError.
  explicit SweepGrid(StudyDesign design);
  SweepGrid(std::initializer_list<ModelSettings> points);
  SweepGrid(std::vector<ModelSettings> points);

  std::int64_t Count() const { return count_; }
  // The settings of point `point`, 0 <= point < Count().
  ModelSettings At(std::int64_t point) const;
  // The seed group of a point under seeds=independent (see SeedRule): its base point in a
  // Saltelli design, whose points share their seeds, else the point itself; and how many there
  // are.
  std::int64_t SeedGroupOf(std::int64_t point) const;
  std::int64_t SeedGroups() const;

 private:
  // Throws StudyError naming the point when its settings fail their checks.
  ModelSettings Compute(std::int64_t point) const;
  // The settings of `assignments`, whose last `varied` are the point's own.
  ModelSettings PointSettings(std::int64_t point, const std::vector<SettingAssignment>& assignments,
                              std::size_t varied) const;

  // The grid of points kept as they are made, at most this many: above it, memory that grows
  // with the points costs more than reading a point's settings again.
  static constexpr std::int64_t KeptGridPoints = 4096;

  std::shared_ptr<const StudyDesign> design_;  // shared by the copies of a plan
  std::vector<ModelSettings> listed_;
  std::int64_t count_ = 0;
};

// How many seed groups a design's points fall into (SweepGrid::SeedGroups), from its size alone.
std::int64_t SeedGroupCount(const StudyDesign& design);

// The settings of every point of the grid, in grid order. Throws StudyError.
std::vector<ModelSettings> ExpandGrid(const StudyDesign& design);

// The most runs a sweep makes in all before it asks to be confirmed: more are most likely a
// grid given by mistake (a step too small), which would run for days and fill the disk.
inline constexpr std::int64_t MaxSweepRuns = 1'000'000;

// Refuses, with a StudyError, a sweep of `points` x `runs` runs in all past MaxSweepRuns unless
// `confirmed`; `confirm` says how to confirm it in the front end ("add --yes").
void CheckSweepSize(std::int64_t points, std::int64_t runs, bool confirmed,
                    const std::string& confirm);

}  // namespace zantrel::studies
