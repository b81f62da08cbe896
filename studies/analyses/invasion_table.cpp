/*
 * Turns the summarized points of an invasion study into fixation probabilities and a
 * small-mutation distribution, and writes them as text. InvasionTableIfAny picks the method:
 * points that are sampled mixes go to SampledInvasionTableOf, other points that form invasion
 * pairs to InvasionTableOf, which takes the share of runs the mutant won. Both fill one
 * InvasionTableData through DescribeInvasion and SetStationaryShares. Filling stops at the first
 * stage that cannot be done, and the flags Complete, Unique and Intervals record how far it came.
 * InvasionTableText tests them in the same order, to print either the shares or the reason for
 * their absence.
 */
#include "invasion_table.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "formatted_text.hpp"
#include "sampled_invasion.hpp"
#include "small_mutation_limit.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

// Ids count from 1 and pass through five variants before the next group. Id 6 gives (6 - 1) / 5 +
// 1 = group 2 and 5 % 5 + 1 = variant 1; taking 1 off first keeps id 5 in group 1, as variant 5.
std::string StrategyLabel(int strategy) {
  const int group = (strategy - 1) / 5 + 1;
  const int variant = (strategy - 1) % 5 + 1;
  return "s" + std::to_string(strategy) + " " + GroupName(group) + " v" + std::to_string(variant);
}

// What a round of the study's update rule is: one event, as invasion takes unless given more,
// several from the same payoffs, or a rule whose round moves many agents.
std::string InvasionEventsText(const ModelSettings& settings) {
  const std::string rule = "update=" + SettingText(settings, "update");
  const int selection = settings.Selection;
  // Settled before the selection is looked at, so the text of a rule without steps names no
  // selection, whatever the settings hold.
  if (!UpdateRuleHasSteps(settings.Update)) {
    return rule +
           ": every agent may change at a round end, so the mutant's count is no "
           "birth-death chain";
  }
  if (selection == 1) {
    return rule +
           " with selection=1: one event a round from the round's payoffs, so the "
           "mutant's count is a birth-death chain (invasion's selection unless given one)";
  }
  return rule + " with selection=" + std::to_string(selection) + ": " + std::to_string(selection) +
         " events a round from the same frozen payoffs, not the one event a round of a "
         "birth-death chain";
}

// Set table.Sampled before the call: it decides whether the round limit and the stop rules are
// left out of the description. The neutral chance, 0.01 for one mutant among 100 agents, later
// divides each rho, so both numbers must be above 0.
void DescribeInvasion(const ModelSettings& first, int mutants, InvasionTableData& table) {
  table.Agents = first.Agents;
  table.Mutants = mutants;
  table.Neutral = static_cast<double>(table.Mutants) / table.Agents;
  // The first point's start is not that of the other pairs, and the agents are written in front of
  // the description, so a copy gets standard values for both.
  ModelSettings shared = first;
  shared.Start = {};
  shared.Agents = ScenarioAgentCount;
  // A sampled round is one round whatever the round limit and the stop rules: naming them would
  // say the estimates depend on them.
  const std::vector<std::string> unused =
      table.Sampled ? std::vector<std::string>{"rounds", "stop"} : std::vector<std::string>{};
  table.Study = "agents=" + std::to_string(table.Agents) + ", " + StudyDescription(shared, unused);
  // The description names the default scenario that `shared` holds for the start: leave it out.
  const std::string scenario = "scenario " + shared.Start.Text() + ", ";
  // Erased only where it is found, so a description without the scenario stays whole. The comma
  // and space belong to the searched text, or they would be left behind as an empty item.
  if (const auto at = table.Study.find(scenario); at != std::string::npos) {
    table.Study.erase(at, scenario.size());
  }
  table.Events = InvasionEventsText(first);
}

// pairs[k] must be the pair of points[k], as the two lists are read side by side. No points give a
// table with its default values; an early return further down leaves the flags of the later stages
// false.
InvasionTableData InvasionTableOf(const std::vector<PointSummary>& points,
                                  const std::vector<InvasionPair>& pairs) {
  InvasionTableData table;
  if (points.empty()) return table;
  const ModelSettings& first = points.front().Settings;
  // The mutants are the smaller of the two blocks, whichever comes first: 99 and 1 agents give 1.
  // The first point's number serves the neutral chance of every row, so the pairs have to share
  // it.
  DescribeInvasion(first, std::min(first.Start.Blocks[0].Count, first.Start.Blocks[1].Count),
                   table);
  table.Seeds = SeedsLine(points.front(), true);
  // A strategy takes part in several pairs, so an id is added only when it is not yet listed. The
  // sort below then makes the order depend on the ids and not on the order of the points.
  for (const InvasionPair& pair : pairs) {
    for (const int s : {pair.Resident, pair.Mutant}) {
      if (std::find(table.Strategies.begin(), table.Strategies.end(), s) ==
          table.Strategies.end()) {
        table.Strategies.push_back(s);
      }
    }
  }
  std::sort(table.Strategies.begin(), table.Strategies.end());
  const std::size_t count = table.Strategies.size();
  // From a strategy's id to its row and column in the matrices: strategies 2, 6 and 9 get 0, 1 and
  // 2.
  std::map<int, std::size_t> index;
  for (std::size_t k = 0; k < count; ++k) index[table.Strategies[k]] = k;

  // Both matrices are read as [resident][mutant] and start at zero, which the diagonal and the
  // pairs without a point keep.
  FixationCounts counts{
      std::vector<std::vector<std::uint64_t>>(count, std::vector<std::uint64_t>(count)),
      std::vector<std::vector<std::uint64_t>>(count, std::vector<std::uint64_t>(count))};
  std::size_t pairsWithRuns = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const StudyStatistics& statistics = points[k].Statistics;
    InvasionRow row;
    row.Point = points[k].Point;
    row.Resident = pairs[k].Resident;
    row.Mutant = pairs[k].Mutant;
    row.Runs = statistics.Runs();
    row.Fixed = statistics.AllStrategy(row.Mutant);
    row.Lost = statistics.AllStrategy(row.Resident);
    // Unsigned, so fixed and lost together must not exceed the runs: 100 runs with 12 fixed and 85
    // lost leave 3 undecided.
    row.Undecided = row.Runs - row.Fixed - row.Lost;
    // Undecided runs stay among the runs, so 12 fixed of 100 is 0.12 however the others ended.
    // With a neutral chance of 0.01 that is 12 times neutral, and the bounds are scaled alike.
    row.Fixation = WilsonInterval(row.Fixed, row.Runs);
    row.Relative = row.Fixation.Share / table.Neutral;
    row.RelativeLow = row.Fixation.Low / table.Neutral;
    row.RelativeHigh = row.Fixation.High / table.Neutral;
    row.RoundsToFixation = RoundsWonOf(statistics.RoundsAllStrategy(row.Mutant));
    // Whole numbers keep the limit exact: 1 undecided run of 100 gives 100 > 100 and no warning, 2
    // give 200 > 100 and a warning.
    if (row.Runs > 0 && 100 * row.Undecided > row.Runs) {
      table.Warnings.push_back(FormattedText(
          "%s invaded by %s: %llu of %llu runs (%.1f %%) reached the round limit undecided, more "
          "than 1 %%; they count as not fixed, so its fixation may be low: a higher --rounds "
          "decides them",
          ("s" + std::to_string(row.Resident)).c_str(), ("s" + std::to_string(row.Mutant)).c_str(),
          static_cast<unsigned long long>(row.Undecided), static_cast<unsigned long long>(row.Runs),
          100.0 * row.Undecided / row.Runs));
    }
    const std::size_t r = index[row.Resident];
    const std::size_t m = index[row.Mutant];
    if (row.Runs > 0) ++pairsWithRuns;
    counts.Fixed[r][m] = row.Fixed;
    counts.Runs[r][m] = row.Runs;
    table.Rows.push_back(row);
  }
  // A large study can have many such pairs: the first few named, the others counted.
  constexpr std::size_t NamedWarnings = 10;
  if (table.Warnings.size() > NamedWarnings) {
    // Taken before the resize, after which the surplus can no longer be told. Thirteen warnings
    // become the first ten and a line that counts 3.
    const std::size_t more = table.Warnings.size() - NamedWarnings;
    table.Warnings.resize(NamedWarnings);
    table.Warnings.push_back("and " + Plural(more, "more pair") +
                             " with more than 1 % of their runs undecided at the round limit");
  }
  // Four strategies have 4 * 3 = 12 ordered pairs. Rows with runs are counted, not distinct cells,
  // so a pair may occur only once among the points.
  table.Complete = pairsWithRuns == count * (count - 1);
  if (!table.Complete) return table;

  // Only reached when every ordered pair has runs, so no division below is by zero. The diagonal
  // stays 0, as no strategy invades itself.
  std::vector<std::vector<double>> rho(count, std::vector<double>(count, 0.0));
  for (std::size_t r = 0; r < count; ++r) {
    for (std::size_t m = 0; m < count; ++m) {
      if (m != r) rho[r][m] = static_cast<double>(counts.Fixed[r][m]) / counts.Runs[r][m];
    }
  }
  const auto shares = StationaryDistribution(rho);
  table.Unique = shares.has_value();
  if (!shares) return table;
  // The first point answers for the whole study. Dependent seeds do not stop the shares from being
  // computed, only their intervals; NaN marks the bounds as absent where a 0 would pass for a
  // value.
  table.Intervals = points.front().IndependentFrom.has_value();
  if (!table.Intervals) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t s = 0; s < count; ++s) {
      table.Stationary.push_back({table.Strategies[s], (*shares)[s], none, none});
    }
    return table;
  }
  // The bootstrap gets the counts and not rho, because the number of runs decides how far a share
  // can stray: 3 of 10 and 300 of 1000 are both 0.3, but not equally certain.
  SetStationaryShares(table, *shares,
                      BootstrapStationary(counts, StationaryResamples, StationarySeed),
                      StationarySeed);
  return table;
}

// shares and the bootstrap's bounds must be in the order of table.Strategies, which has to be
// filled before. Entries are appended, so call it once for a table; setting Intervals is left to
// the caller.
void SetStationaryShares(InvasionTableData& table, const std::vector<double>& shares,
                         const StationaryBootstrap& bootstrap, std::uint64_t seed) {
  table.Resamples = bootstrap.Resamples;
  table.UsableResamples = bootstrap.Usable;
  table.BootstrapSeed = seed;
  for (std::size_t s = 0; s < shares.size(); ++s) {
    table.Stationary.push_back(
        {table.Strategies[s], shares[s], bootstrap.Low[s], bootstrap.High[s]});
  }
}

std::optional<InvasionTableData> InvasionTableIfAny(const std::vector<PointSummary>& points) {
  // Tried first, and it declines unless some point holds sampled rounds, so a study of whole runs
  // goes on to the pair test below.
  if (const auto mixes = SampledMixesOf(points)) return SampledInvasionTableOf(points, *mixes);
  std::vector<const ModelSettings*> settings;
  for (const PointSummary& point : points) settings.push_back(&point.Settings);
  const auto pairs = InvasionPairsOf(settings);
  if (!pairs) return std::nullopt;
  return InvasionTableOf(points, *pairs);
}

namespace {

// A fixation probability in ten characters: four decimals, or where those would show little of
// it, three significant digits and the power of ten.
std::string ChanceText(double chance) {
  // An exact 0 is tested apart, to print as 0.0000 and not as a power of ten. 0.001 still prints
  // as 0.0010, while 0.00042 prints as 4.20e-04.
  return chance == 0.0 || chance >= 0.001 ? FormattedText("%.4f", chance)
                                          : FormattedText("%.2e", chance);
}

std::string SampledRowsText(const InvasionTableData& table) {
  const std::string neutral = "1/" + std::to_string(table.Agents);
  std::string text =
      "\nfixation from sampled rounds: the mean chances T+(k) and T-(k) of the rounds at each "
      "count k = 1.." +
      std::to_string(table.Agents - 1) +
      " of\nthe pair's higher id give rho = 1 / (1 + sum_j prod_{i<=j} T-(i) / T+(i)) for one "
      "mutant, both ways from the same rounds;\n95 % interval from a bootstrap of " +
      std::to_string(SampledResamples) + " resamples (seed " +
      std::to_string(SampledBootstrapSeed) + ") over each count's rounds; rho over the neutral " +
      neutral + "\n(1 is neutral, above 1 favoured)\n";
  // The widths must match those of the rows below: 8, 8 and 8 in the pair's part, then 10, 21, 9
  // and 19.
  text += FormattedText("%-8s %-8s %8s %10s %21s %9s %19s\n", "resident", "mutant", "rounds", "rho",
                        "rho interval", "x neut", "interval");
  for (const InvasionRow& row : table.Rows) {
    const std::string pair = FormattedText(
        "%-8s %-8s %8llu ", ("s" + std::to_string(row.Resident)).c_str(),
        ("s" + std::to_string(row.Mutant)).c_str(), static_cast<unsigned long long>(row.Rounds));
    // Such a row's estimates still hold their initial zeros, which would read as a fixation
    // probability of 0, so the reason is printed in their place.
    if (row.MixesMissing > 0) {
      text += pair +
              "(not estimated: " + Plural(static_cast<std::uint64_t>(row.MixesMissing), "count") +
              " of mutants without rounds)\n";
      continue;
    }
    const std::string interval =
        ChanceText(row.Fixation.Low) + ".." + ChanceText(row.Fixation.High);
    const std::string relative = ChanceText(row.RelativeLow) + ".." + ChanceText(row.RelativeHigh);
    text +=
        pair + FormattedText("%10s %21s %9s %19s\n", ChanceText(row.Fixation.Share).c_str(),
                             interval.c_str(), ChanceText(row.Relative).c_str(), relative.c_str());
  }
  return text;
}

std::string RunRowsText(const InvasionTableData& table) {
  const std::string neutral = std::to_string(table.Mutants) + "/" + std::to_string(table.Agents);
  std::string text =
      "\nfixation: the runs in which the mutant took over every agent, its share rho with the "
      "95 % Wilson interval,\nand rho over the neutral " +
      neutral +
      " (1 is neutral, above 1 favoured); rounds to fixation: mean and "
      "nearest-rank quartiles q1/q2/q3\n";
  // Ten headings stand over the first format of a row and four over the second, on rounds, so a
  // width changed here has to change there too.
  text += FormattedText("%-8s %-8s %6s %6s %6s %9s %8s %15s %6s %13s %9s %5s %5s %5s\n", "resident",
                        "mutant", "runs", "fixed", "lost", "undecided", "rho", "rho interval",
                        "x neut", "interval", "rounds", "q1", "q2", "q3");
  for (const InvasionRow& row : table.Rows) {
    // Joined before padding, so that the two bounds and their dots are aligned as one column.
    const std::string interval = FormattedText("%.4f..%.4f", row.Fixation.Low, row.Fixation.High);
    const std::string relative = FormattedText("%.2f..%.2f", row.RelativeLow, row.RelativeHigh);
    text += FormattedText(
        "%-8s %-8s %6llu %6llu %6llu %9llu %8.4f %15s %6.2f %13s ",
        ("s" + std::to_string(row.Resident)).c_str(), ("s" + std::to_string(row.Mutant)).c_str(),
        static_cast<unsigned long long>(row.Runs), static_cast<unsigned long long>(row.Fixed),
        static_cast<unsigned long long>(row.Lost), static_cast<unsigned long long>(row.Undecided),
        row.Fixation.Share, interval.c_str(), row.Relative, relative.c_str());
    const RoundsWonSummary& rounds = row.RoundsToFixation;
    // When no run was taken over there is no mean or quartile to show; dashes keep the columns and
    // cannot be taken for zero rounds.
    text += rounds.Runs == 0 ? FormattedText("%9s %5s %5s %5s\n", "-", "-", "-", "-")
                             : FormattedText("%9.1f %5d %5d %5d\n", rounds.Mean, rounds.Q1,
                                             rounds.Q2, rounds.Q3);
  }
  return text;
}

}  // namespace

// Warnings are not part of the text: they stay in table.Warnings. The last section prints shares
// only in its two final branches, where Stationary has been filled.
std::string InvasionTableText(const InvasionTableData& table) {
  std::string text = "invasion study of " + std::to_string(table.Strategies.size()) +
                     " strategies, " + Plural(static_cast<std::uint64_t>(table.Mutants), "mutant") +
                     " among " + std::to_string(table.Agents) + " agents" +
                     (table.Sampled ? " from sampled rounds" : "") + ": " + table.Study + "\n";
  if (!table.Events.empty()) text += table.Events + "\n";
  if (!table.Seeds.empty()) text += table.Seeds + "\n";
  for (const int s : table.Strategies) text += "  " + StrategyLabel(s) + "\n";
  text += table.Sampled ? SampledRowsText(table) : RunRowsText(table);
  text += "\nsmall-mutation limit: where a population spends its time when mutations are rare\n";
  if (!table.Complete) {
    // A study of runs also tells how far it is: four rows of three strategies read as 4 of 6.
    text += table.Sampled
                ? "(not computed: it needs rounds at every count of mutants of every pair of the "
                  "strategies)\n"
                : "(not computed: it needs runs of every ordered pair of the strategies, and these "
                  "rows hold " +
                      std::to_string(table.Rows.size()) + " of " +
                      std::to_string(table.Strategies.size() * (table.Strategies.size() - 1)) +
                      ")\n";
  } else if (!table.Unique) {
    text +=
        "(no unique distribution: the strategies that no mutant took over fall into more than "
        "one closed set,\nso where the population ends depends on where it starts)\n";
  } else if (!table.Intervals) {
    text +=
        "stationary share (%) without intervals: the pairs ran the same seeds (seeds=common), so "
        "their fixations are not\nthe independent estimates that a bootstrap over the pairs "
        "takes them for (seeds=independent gives them)\n";
    text += FormattedText("%-22s %8s %15s\n", "strategy", "share", "interval");
    for (const StationaryShare& share : table.Stationary) {
      text += FormattedText("%-22s %8.1f %15s\n", StrategyLabel(share.Strategy).c_str(),
                            100.0 * share.Share, "-");
    }
  } else {
    // Either format takes the same arguments, an int and then an unsigned long long, so a change
    // to one must be made to both. Percent signs are doubled here because the text passes through
    // the formatter.
    text += FormattedText(table.Sampled
                              ? "stationary share (%%) with its 95 %% interval from the same %d "
                                "resamples (seed %llu)"
                              : "stationary share (%%) with its 95 %% interval from a parametric "
                                "bootstrap of %d resamples (seed %llu)",
                          table.Resamples, static_cast<unsigned long long>(table.BootstrapSeed));
    // The sentence above is left without a line end so that this part can follow it. With 1990
    // usable of 2000 resamples it names the 1990; with all usable it is left out.
    if (table.UsableResamples < table.Resamples) {
      text += FormattedText(",\nof which the %d with a unique distribution", table.UsableResamples);
    }
    text += "\n";
    text += FormattedText("%-22s %8s %15s\n", "strategy", "share", "interval");
    for (const StationaryShare& share : table.Stationary) {
      const std::string interval =
          FormattedText("%.1f..%.1f", 100.0 * share.Low, 100.0 * share.High);
      text += FormattedText("%-22s %8.1f %15s\n", StrategyLabel(share.Strategy).c_str(),
                            100.0 * share.Share, interval.c_str());
    }
  }
  return text;
}

}  // namespace zantrel::studies
