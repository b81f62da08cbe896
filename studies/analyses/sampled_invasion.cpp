/*
 * Estimates fixation without running populations to their end: the chances that a mutant count
 * rises or falls are averaged over sampled rounds at each count and put through FixationOfChain.
 * SampledMixesOf decides whether the points are such a study, and its result, in the order of the
 * points, is what SampledInvasionTableOf needs beside them. That groups the rounds by pair and
 * count, lets EstimatePairs work on the pairs in parallel, and makes two rows of each estimate.
 * The same resamples give the intervals of the rows and, combined across pairs by their number,
 * those of the stationary shares.
 */
#include "sampled_invasion.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <version>

#include "counter_random.hpp"
#include "fixation_chain.hpp"
#include "small_mutation_limit.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

// The rounds of one mix, in the order of their seeds.
using MixRounds = std::vector<SampledChances>;

// A pair's estimates: rho both ways, and over the resamples.
struct PairEstimate {
  int Resident = 0, Mutant = 0;  // a < b
  std::uint64_t Rounds = 0;
  int MixesMissing = 0;
  // Forward is Mutant taking over Resident, Backward the reverse.
  ChainFixation Estimate;
  std::vector<ChainFixation> Resampled;
};

// mixes[k] holds the rounds at k + 1 mutants. One count without rounds leaves the pair without any
// estimate, since the chain needs both chances at every count.
PairEstimate EstimatePair(int a, int b, const std::vector<const MixRounds*>& mixes) {
  PairEstimate pair{a, b, 0, 0, {}, {}};
  for (const MixRounds* rounds : mixes) {
    pair.Rounds += rounds ? rounds->size() : 0;
    pair.MixesMissing += rounds == nullptr || rounds->empty();
  }
  if (pair.MixesMissing > 0) return pair;
  const std::size_t steps = mixes.size();
  std::vector<double> plus(steps), minus(steps);
  // pick gets a position and not a round, so the same loop averages the rounds themselves and,
  // through drawn, a resample of them.
  const auto meanOf = [&](std::size_t k, auto pick) {
    double sum = 0.0;
    for (std::size_t i = 0; i < mixes[k]->size(); ++i) sum += pick(i);
    return sum / static_cast<double>(mixes[k]->size());
  };
  for (std::size_t k = 0; k < steps; ++k) {
    const MixRounds& rounds = *mixes[k];
    plus[k] = meanOf(k, [&](std::size_t i) { return rounds[i].Plus; });
    minus[k] = meanOf(k, [&](std::size_t i) { return rounds[i].Minus; });
  }
  // For three agents with plus {0.2, 0.1} and minus {0.1, 0.1}, Forward is 1 / (1 + 0.5 + 0.5) =
  // 0.5 and Backward 1 / (1 + 1 + 2) = 0.25.
  pair.Estimate = FixationOfChain(plus, minus);
  pair.Resampled.reserve(SampledResamples);
  // Tells the pairs' random draws apart: pair 2, 5 gives 133. Keys are distinct as long as b stays
  // below 64.
  const auto key = static_cast<std::uint32_t>(a * 64 + b);
  std::vector<std::size_t> drawn;
  for (int resample = 0; resample < SampledResamples; ++resample) {
    for (std::size_t k = 0; k < steps; ++k) {
      const MixRounds& rounds = *mixes[k];
      const int count = static_cast<int>(rounds.size());
      // Set up anew from the seed, the resample, the count and the pair, so the draws do not
      // depend on which thread works or what it did before.
      GiverRandom random(SampledBootstrapSeed, resample, static_cast<int>(k + 1),
                         static_cast<int>(key));
      drawn.resize(rounds.size());
      for (std::size_t i = 0; i < rounds.size(); ++i) {
        // Drawn with replacement, as many as there are rounds: three rounds may give 0, 2, 2. Plus
        // and minus below use the same draw, which keeps the two chances of a round together.
        drawn[i] = static_cast<std::size_t>(random.UniformInt(count));
      }
      plus[k] = meanOf(k, [&](std::size_t i) { return rounds[drawn[i]].Plus; });
      minus[k] = meanOf(k, [&](std::size_t i) { return rounds[drawn[i]].Minus; });
    }
    pair.Resampled.push_back(FixationOfChain(plus, minus));
  }
  return pair;
}

// One direction of a pair as a row of the table.
InvasionRow RowOf(const PairEstimate& pair, bool forward, double neutral) {
  InvasionRow row;
  row.Resident = forward ? pair.Resident : pair.Mutant;
  row.Mutant = forward ? pair.Mutant : pair.Resident;
  row.Rounds = pair.Rounds;
  row.MixesMissing = pair.MixesMissing;
  if (pair.MixesMissing > 0) return row;
  std::vector<double> resampled;
  resampled.reserve(pair.Resampled.size());
  for (const ChainFixation& fixation : pair.Resampled) {
    resampled.push_back(forward ? fixation.Forward : fixation.Backward);
  }
  // Sorts its argument, hence the copy above. Of 1000 values it takes the 25th and the 975th
  // smallest; the share itself comes from the original rounds, not from the resamples.
  const PercentileInterval interval = NearestRankInterval(resampled);
  row.Fixation.Share = forward ? pair.Estimate.Forward : pair.Estimate.Backward;
  row.Fixation.Low = interval.Low;
  row.Fixation.High = interval.High;
  row.Relative = row.Fixation.Share / neutral;
  row.RelativeLow = row.Fixation.Low / neutral;
  row.RelativeHigh = row.Fixation.High / neutral;
  return row;
}

// EstimatePair of every pair, on the machine's threads where it has them: each pair's resamples
// depend on its own rounds alone, so the estimates are the same on any number.
std::vector<PairEstimate> EstimatePairs(
    const std::vector<std::pair<int, int>>& pairs,
    const std::map<std::pair<int, int>, std::vector<MixRounds>>& rounds) {
  // Full size from the start: each thread writes only the elements of the pairs it took, so no
  // lock is needed and the order of pairs is kept.
  std::vector<PairEstimate> estimates(pairs.size());
  const auto estimate = [&](std::size_t k) {
    std::vector<const MixRounds*> mixes;
    for (const MixRounds& mix : rounds.at(pairs[k])) mixes.push_back(&mix);
    estimates[k] = EstimatePair(pairs[k].first, pairs[k].second, mixes);
  };
#if defined(__cpp_lib_jthread)
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failed;
  const auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < pairs.size();) {
      // An exception that left a thread's function would end the program. The first is kept for
      // the caller, and the remaining pairs are still worked on.
      try {
        estimate(k);
      } catch (...) {
        const std::lock_guard lock(failed);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // hardware_concurrency may be 0, hence the floor of 1. The calling thread is one of the number:
  // 8 cores and 3 pairs give 3, two of them new.
  const std::size_t threads =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), pairs.size());
  {
    // The end of this block joins the workers, so failure is read below only when none of them can
    // still write it.
    std::vector<std::jthread> workers;
    // A thread the system refuses leaves its pairs to the others.
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
    work();
  }
  if (failure) std::rethrow_exception(failure);
#else
  for (std::size_t k = 0; k < pairs.size(); ++k) estimate(k);
#endif
  return estimates;
}

}  // namespace

std::optional<std::vector<InvasionMix>> SampledMixesOf(const std::vector<PointSummary>& points) {
  if (points.empty()) return std::nullopt;
  const auto othersOf = [](const ModelSettings& settings) {
    ModelSettings others = settings;
    others.Start = {};
    return others;
  };
  const ModelSettings shared = othersOf(points.front().Settings);
  std::vector<InvasionMix> mixes;
  std::set<std::tuple<int, int, int>> seen;
  bool sampled = false;
  for (const PointSummary& point : points) {
    const auto mix = InvasionMixOf(point.Settings);
    if (!mix || !(othersOf(point.Settings) == shared)) return std::nullopt;
    // A mix has a single place in the table, where a second point's rounds would replace the
    // first's, so a repeated mix means no sampled study.
    if (!seen.insert({mix->Resident, mix->Mutant, mix->Mutants}).second) return std::nullopt;
    sampled = sampled || !point.Statistics.Samples().empty();
    mixes.push_back(*mix);
  }
  if (!sampled) return std::nullopt;
  return mixes;
}

std::vector<std::string> SingleRoundWarnings(std::uint64_t single, std::uint64_t mixes) {
  if (single == 0) return {};
  return {std::to_string(single) + " of the " + std::to_string(mixes) +
          (mixes == 1 ? " mix" : " mixes") +
          " (a pair at one count of mutants) hold one sampled round each: a bootstrap over one "
          "round cannot see how rounds spread, so their pairs' intervals are too narrow (of one "
          "point where every count has one): sample 2 or more rounds a count (--rounds-per-mix)"};
}

std::vector<std::string> SingleRoundWarningsOf(const std::vector<PointSummary>& points) {
  std::uint64_t single = 0;
  for (const PointSummary& point : points) single += point.Statistics.Samples().size() == 1;
  return SingleRoundWarnings(single, points.size());
}

InvasionTableData SampledInvasionTableOf(const std::vector<PointSummary>& points,
                                         const std::vector<InvasionMix>& mixes) {
  InvasionTableData table;
  table.Sampled = true;
  if (points.empty()) return table;
  table.Warnings = SingleRoundWarningsOf(points);
  // Comes after Sampled is set, which it reads. One mutant, because the chain's formula starts
  // from one.
  DescribeInvasion(points.front().Settings, 1, table);
  const int agents = table.Agents;
  // Each pair's rounds by count, sorted by seed; pairs in the order of their first point.
  std::vector<std::pair<int, int>> pairs;
  std::map<std::pair<int, int>, std::vector<MixRounds>> rounds;
  for (std::size_t p = 0; p < points.size(); ++p) {
    const InvasionMix& mix = mixes[p];
    const std::pair key{mix.Resident, mix.Mutant};
    // A new pair gets an empty list for each count: 99 for 100 agents, with one mutant at index 0.
    // Lists that no point fills are what EstimatePair counts as missing.
    auto [place, added] = rounds.try_emplace(key, static_cast<std::size_t>(agents - 1));
    if (added) pairs.push_back(key);
    MixRounds& those = place->second[static_cast<std::size_t>(mix.Mutants - 1)];
    those = points[p].Statistics.Samples();
    // The resamples draw by position, so a fixed order is needed for the same rounds to give the
    // same intervals.
    std::sort(those.begin(), those.end(),
              [](const SampledChances& x, const SampledChances& y) { return x.Seed < y.Seed; });
  }
  std::set<int> strategies;
  for (const auto& [a, b] : pairs) strategies.insert({a, b});
  table.Strategies.assign(strategies.begin(), strategies.end());
  const std::size_t count = table.Strategies.size();
  std::map<int, std::size_t> index;
  for (std::size_t k = 0; k < count; ++k) index[table.Strategies[k]] = k;

  const std::vector<PairEstimate> estimates = EstimatePairs(pairs, rounds);
  // Each pair serves both directions, so four strategies need 4 * 3 / 2 = 6 pairs.
  bool complete = pairs.size() == count * (count - 1) / 2;
  for (const PairEstimate& estimate : estimates) {
    complete = complete && estimate.MixesMissing == 0;
    table.Rows.push_back(RowOf(estimate, true, table.Neutral));
    table.Rows.push_back(RowOf(estimate, false, table.Neutral));
  }
  table.Complete = complete;
  if (!complete) return table;

  // Writes both directions of each pair and leaves the diagonal alone; pick chooses between the
  // estimate and one of its resamples.
  const auto fill = [&](std::vector<std::vector<double>>& rho, const auto& pick) {
    for (const PairEstimate& pair : estimates) {
      const ChainFixation fixation = pick(pair);
      rho[index[pair.Resident]][index[pair.Mutant]] = fixation.Forward;
      rho[index[pair.Mutant]][index[pair.Resident]] = fixation.Backward;
    }
  };
  std::vector<std::vector<double>> rho(count, std::vector<double>(count, 0.0));
  fill(rho, [](const PairEstimate& pair) { return pair.Estimate; });
  const auto shares = StationaryDistribution(rho);
  table.Unique = shares.has_value();
  if (!shares) return table;
  const StationaryBootstrap bootstrap = BootstrapStationaryOf(
      count, SampledResamples, [&](int resample, std::vector<std::vector<double>>& drawn) {
        fill(drawn, [resample](const PairEstimate& pair) {
          return pair.Resampled[static_cast<std::size_t>(resample)];
        });
      });
  // Each pair's rounds are its own, resampled apart: its estimates are independent.
  table.Intervals = true;
  SetStationaryShares(table, *shares, bootstrap, SampledBootstrapSeed);
  return table;
}

}  // namespace zantrel::studies
