#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "invasion_design.hpp"
#include "study_session.hpp"
#include "sweep_grid.hpp"

namespace zantrel::studies {

enum class KindOfStudy {
  Batch,     // one point
  Sweep,     // a grid or a design of points
  Invasion,  // the ordered pairs of its strategies, made by the study itself
};

// How the user of a front end writes each option of a study, for the messages that refuse one:
// the command line's options unless the front end gives its own words (a keyword argument, a
// field of the page).
struct StudyOptionNames {
  std::string Runs = "--runs";
  std::string Seed = "--seed";
  std::string Vary = "--vary";
  std::string Design = "--design";
  std::string DesignSeed = "--design-seed";
  std::string Order = "--order";
  std::string Seeds = "--seeds";
  std::string Strategies = "--strategies";
  std::string StrategiesExample = "1,6,21,41";
  std::string Mutants = "--mutants";
  std::string Method = "--method";
  std::string RoundsMethod = "--method rounds";
  std::string RunsMethod = "--method runs";
  std::string RoundsPerMix = "--rounds-per-mix";
  std::string Measures = "--measures";
  std::string StrategyCounts = "--strategy-counts";
  std::string KeepTrajectories = "--trajectories FILE too";  // what asks for the trajectories
  std::string Output = "--output";
  std::string OutputFile = "--output FILE";
  std::string TrajectoriesOutput = "--trajectories";
  std::string Resume = "--resume";
  std::string Confirm = "add --yes";  // what runs a sweep past MaxSweepRuns
  std::string Shard = "--shard";
  std::string InvasionCommand = "zantrel-cli invasion";
  VariationWords Variations;  // what the refusals of a variation ask for
};

// What an experiment file gives a study, as the file writes it, each value already checked by
// the file's reader with its line (ParseExperiment). The options of a request override it.
struct Experiment {
  std::string Name;        // the file, as messages name it
  std::string Text;        // as it was read
  bool Described = false;  // read from a study's description, whose experiment it holds
  std::optional<std::string> Runs;
  std::optional<std::string> Seed;
  std::optional<std::string> Order;  // "by-point" or "interleaved"
  std::optional<std::string> Seeds;  // "common" or "independent"
  // From [invasion]: the strategies as a list "1,6,21,41", and the mutants.
  std::optional<std::string> InvasionStrategies;
  std::optional<std::string> InvasionMutants;
  std::optional<std::string> InvasionMethod;        // "runs" or "rounds"
  std::optional<std::string> InvasionRoundsPerMix;  // rounds_per_mix
  StudyDesign Design;  // scenario, rounds and [set] in Fixed; [[vary]] in Varied; the design
};

// One of the interleaved parts of a study: part Index (from 1) of Count.
struct StudyShard {
  std::int64_t Index = 1;
  std::int64_t Count = 1;
};

// A study as a front end's user asks for it: each option as given, in the forms that every front
// end can give (texts as the command line takes them), none checked yet. Each front end fills
// one from its own syntax and nothing more; StudyOf checks it, alike for all, in the words of
// Names. A new option of a study is a field here, its check in StudyOf and its words in
// StudyOptionNames.
struct StudyRequest {
  KindOfStudy Kind = KindOfStudy::Batch;
  // What an experiment file says; the options below override it.
  std::optional<Experiment> File;
  std::vector<SettingAssignment> Fixed;  // scenario, rounds and settings
  std::vector<std::string> Varied;       // a sweep's NAME=V1,V2,..., NAME=FROM:STEP:TO or FROM:TO
  std::optional<std::string> Design;     // a sweep's lhs:N, sobol:N or saltelli:N
  std::optional<std::string> DesignSeed;
  std::optional<std::string> Order;       // by-point or interleaved
  std::optional<std::string> Seeds;       // common or independent (SeedRule)
  std::optional<std::string> Strategies;  // an invasion study's ids, joined by ','
  std::optional<std::string> Mutants;
  // An invasion study's method: runs to fixation, or sampled rounds at every mix of each pair,
  // so many at each (see InvasionMethodOf).
  std::optional<std::string> Method;
  std::optional<std::string> RoundsPerMix;
  std::optional<std::string> Runs;  // per point
  std::optional<std::string> Seed;  // of run 0; drawn by the front end when none is given
  bool Trajectories = false;        // kept in memory, or in TrajectoriesOutput
  TrajectoryExtras Extras{};        // what the trajectories hold beside the group counts
  std::string Output;               // the study CSV; none when empty
  std::string TrajectoriesOutput;   // the trajectory CSV; none when empty
  bool Resume = false;              // continue from the rows that Output already holds
  std::optional<StudyShard> Part;   // run only this part
  bool Yes = false;                 // a sweep of more than MaxSweepRuns runs is meant
  StudyOptionNames Names;
};

// The study that a request asks for.
struct RequestedStudy {
  StudyDefinition Definition;
  std::optional<InvasionSetup> Invasion;  // an invasion study's strategies and mutants
  std::optional<std::uint64_t> Seed;      // the request's or its file's
  std::optional<StudyShard> Part;
  StudyOptionNames Names;
};

// The rounds sampled at each mix of a pair unless told.
inline constexpr std::int64_t DefaultRoundsPerMix = 200;

// Checks every option of `request` and puts the study together: the options over the file, a
// design's seed from the study's unless it has its own, an invasion study's pairs. Refuses, in
// the words of request.Names, what no study can be: a missing or bad value, extras without
// trajectories, a resume without rows, a sweep too large unless confirmed, more parts than runs.
// The points' own settings are checked when the session is made. Throws StudyError.
RequestedStudy StudyOf(const StudyRequest& request);

// The session of a requested study, on its part when it has one. Throws StudyError for a point
// whose settings fail their checks.
std::unique_ptr<StudySession> SessionOf(const RequestedStudy& study);

// How many seeds from the first the study uses: its runs per point, or every sampled round's.
std::int64_t SeedCount(const RequestedStudy& study);

// Refuses a first seed whose runs go past the largest seed, in the words of the request.
void CheckFirstSeed(const RequestedStudy& study, std::uint64_t seed);

}  // namespace zantrel::studies
