#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model_settings.hpp"
#include "run_outcome.hpp"
#include "sweep_grid.hpp"

namespace zantrel::studies {

// The columns of a study's CSV, the same for batches and sweeps so that the files of any two
// studies stack: the study's scenario (or explicit starting population) and round limit, the
// point (0 in a batch), every setting at its value, then the run:
//
//   scenario,round_limit,point,agents,iterations,discount,benefit,selection,mutation,stop,error,
//   update,run,seed,rounds,stopped_by,g1..g9,s1..s45
//
// Every setting is written as the settings read it back. Values that hold lists (an explicit
// population, several stop rules) join their parts with '+', so that no field holds a comma.
//
// The settings of OptionalSettingColumns have a column each, after `update` and in that order,
// only in the files of studies that can hold another value than the default (set in the study or
// varied), or, for `beta`, that can run the rule it is for (update=fermi set or among the values
// varied): a study of the model as designed writes the bytes it always wrote, and a file without
// such a column holds the setting's default.
//
// A study whose points take independent seeds (seeds=independent, see SeedRule) has two more
// columns before the run, `seeds` (always "independent") and `first_seed` (the study's first
// seed, from which each row's seed follows), so that its rows say how their seeds were made and
// which rows are of one study; the rows of every other study, sampled rounds too, have neither.
//
// A study of sampled rounds (SampleRoundSeeded) has the same columns up to the settings, then
// the round's in place of a run's:
//
//   ...,update[,beta...],resident,mutant,mutants,sample,seed,p_plus,p_minus
//
// the start's two strategies (the lower id first), how many agents the second holds, the
// round's place in the study (point x rounds per point + its place among its point's: every
// round has a seed of its own, the study's first seed + sample) and its seed, and the chances
// that the update rule's next event adds an agent to the second strategy (p_plus) or takes one
// away (p_minus), each the shortest decimal that reads back as the same double. The `run` that
// Row takes is then the sample.
//
// Older releases wrote the older layout, [point,]scenario,round_limit[,SETTING...],run,..., where a
// setting had a column only when varied or not at its default; a study begun by one is continued
// in it, so that no file mixes the two.
struct StudyColumns {
  bool Older = false;                 // the older layout, with the two members below
  bool Sweep = false;                 // older layout: a point column in front
  std::vector<std::string> Settings;  // older layout: setting columns, in the order of SettingNames
  std::vector<std::string> Optional;  // common layout: the optional setting columns it has
  bool SampledRounds = false;         // common layout: a sampled round's columns, not a run's
  // Common layout: the first seed of a study of independent seeds, whose rows name it.
  std::optional<std::uint64_t> IndependentFrom;

  // The header line, without the line end.
  std::string Header() const;
  // One run's row, with the line end, so that it can be written in one piece.
  std::string Row(std::int64_t point, const ModelSettings& settings, std::int64_t run,
                  const RunOutcome& outcome) const;
};

// The settings that have a column only in the files of studies that can hold another value than
// their default, in the order of their columns.
inline constexpr std::array<std::string_view, 4> OptionalSettingColumns = {
    "beta", "sampling", "observation", "assessment_error"};

// The settings that have a column of their own in every file of the common layout: all of
// SettingNames but "start", which the scenario column names, and the optional ones.
std::vector<std::string> SettingColumnNames();

// The optional columns of a study's files: each setting of OptionalSettingColumns that is varied
// or not at its default in the first point.
std::vector<std::string> OptionalColumnsOf(const ModelSettings& first,
                                           const std::vector<std::string>& varied);
// The same for rows already made: each optional setting that some of `settings` hold at another
// value than its default, or `beta` where they run update=fermi.
bool DiffersFromDefault(const ModelSettings& settings, std::string_view name);
// The optional columns of a study of `design` whose first point is `first`: OptionalColumnsOf its
// varied names, and `beta` too where `update` is varied over values that hold fermi.
std::vector<std::string> OptionalColumnsOfDesign(const ModelSettings& first,
                                                 const StudyDesign& design);

// The older layout's columns for a study of these points: a setting gets a column when it is among
// `varied` or not at its default in some point.
StudyColumns OlderColumnsFor(const SweepGrid& points, bool sweep,
                             const std::vector<std::string>& varied);

// A key that is equal for equal settings and differs otherwise: every setting, written as the
// settings write it.
std::string StudyKey(const ModelSettings& settings);
// The settings whose key it is: SettingsOfKey(StudyKey(s)) == s. Throws StudyError for a text
// that is no key.
ModelSettings SettingsOfKey(std::string_view key);

// The names of the columns that follow the study's own: run,seed,rounds,stopped_by,g1..g9,
// s1..s45.
std::vector<std::string> OutcomeColumnNames();
inline constexpr int OutcomeFieldCount = 4 + GroupTotal + StrategyTotal;
// Those of a sampled round: resident,mutant,mutants,sample,seed,p_plus,p_minus.
std::vector<std::string> SampledRoundColumnNames();

// The trajectory CSV: [point,]run,round,g1..g9, one row per round from round 0 (the start), and
// with extras the measures (MeasureNames; empty in round 0) and s1..s45 after them.
std::string TrajectoryHeader(bool sweep, TrajectoryExtras extras = {});
std::string TrajectoryRows(bool sweep, std::int64_t point, std::int64_t run,
                           const RunOutcome& outcome, TrajectoryExtras extras = {});
// The values of one line beyond the group counts, each absent when its columns are.
struct TrajectoryRoundExtras {
  const std::array<std::optional<double>, MeasureTotal>* Measures = nullptr;
  const OneBased<AgentTally, StrategyTotal>* StrategyCounts = nullptr;
};
// One line of it, with the line end.
std::string TrajectoryLine(bool sweep, std::int64_t point, std::int64_t run, std::int64_t round,
                           const OneBased<AgentTally, GroupTotal>& counts,
                           const TrajectoryRoundExtras& extras = {});

}  // namespace zantrel::studies
