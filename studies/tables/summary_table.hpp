#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "share_interval.hpp"
#include "study_statistics.hpp"

namespace zantrel::studies {

// A note under a table, as the text form breaks it into lines; a front end that flows text joins
// them with spaces.
struct TableNote {
  std::vector<std::string> Lines;
};

// One quantity over the runs as the tables give it.
struct DistributionSummary {
  double Mean = 0, StandardDeviation = 0;
  int P5 = 0, P50 = 0, P95 = 0;
};

// The rounds run in the runs a group won: their mean and quartiles, each quartile the
// nearest-rank percentile 25, 50 and 75 (the smallest value that at least that share of the runs
// do not exceed). No runs when the group won none.
struct RoundsWonSummary {
  std::uint64_t Runs = 0;
  double Mean = 0;
  int Q1 = 0, Q2 = 0, Q3 = 0;
};

RoundsWonSummary RoundsWonOf(const Distribution& rounds);
// The mean, standard deviation and percentiles 5, 50 and 95 of values, at least one.
DistributionSummary SummaryOf(const Distribution& values);

struct StopRuleRow {
  std::string Rule;
  std::uint64_t Runs = 0;
  double Percent = 0;
};

struct GroupSummaryRow {
  int Group = 0;  // 1..9
  std::string Name;
  std::uint64_t Most = 0;  // runs it ended with the largest count, ties included
  std::uint64_t All = 0;   // runs it ended holding every agent
  DistributionSummary FinalCount;
  ShareInterval Won;  // Most as a share of the runs, with its 95 % Wilson interval
  RoundsWonSummary RoundsWon;
};

// The summary of a batch that `batch` and `summarize` print: the seeds, the stop rules, and per
// strategy group how often it led or took over and its final counts, then the rounds run. No rows
// when there were no runs.
struct SummaryTableData {
  std::uint64_t Runs = 0;
  std::string Seeds;  // as SeedSet::Text names them
  std::vector<StopRuleRow> StoppedBy;
  TableNote StopNote;
  int Agents = 0;
  std::vector<GroupSummaryRow> Groups;
  DistributionSummary RoundsRun;
  std::uint64_t TiedForMost = 0;
  TableNote MostNote;
  TableNote WonNote;
};

// The summary of a study from its statistics alone, so that every command gives it alike.
SummaryTableData SummaryTableOf(const StudyStatistics& statistics);

// "scenario C/I_Alt, round limit 50, benefit=3": a study's scenario (or explicit starting
// population), its round limit and every setting that differs from its default; but those
// `varied` ("rounds" for the round limit), whose values these settings do not tell.
std::string StudyDescription(const ModelSettings& settings,
                             const std::vector<std::string>& varied = {});

// One point of a sweep: its number, its settings and the statistics of its runs.
struct PointSummary {
  std::int64_t Point = 0;
  ModelSettings Settings;
  StudyStatistics Statistics;
  // The first seed of a study of independent seeds (see SeedRule); none for common seeds.
  std::optional<std::uint64_t> IndependentFrom;
};

// How a study's points took their seeds, as its tables say it: "seeds=common: seeds 1..100 at
// every point, so that the points compare run by run" or "seeds=independent: ...", of the
// ordered pairs of an invasion study with `pairs`. From the first point's runs; empty when it has
// none.
std::string SeedsLine(const PointSummary& first, bool pairs = false);

// The name of a strategy group 1..9: "NonCoop", "C_Alt 2.5" ... "I_Alt 10.0".
std::string GroupName(int group);

}  // namespace zantrel::studies
