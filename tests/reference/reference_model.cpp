#include "reference_model.hpp"

#include <array>
#include <cstddef>

#include "counter_random.hpp"
#include "extended.hpp"
#include "reference_update_rules.hpp"
#include "stop_rules.hpp"

namespace zantrel::reference {

namespace {

constexpr int Strategies = 45;
constexpr int Groups = 9;
constexpr int GiftLevels = 5;
constexpr int StandingLevels = 4;
constexpr double EndowmentPerIteration = 10.0;
constexpr double LevelStep = 2.5;
constexpr double ScenarioMutationChance = 0.015;

// The standing thresholds, written as the doubles nearest to the listed values rather than
// computed, so that no rounding of a subtraction can move them.
constexpr double FirstIterationThreshold[StandingLevels + 1] = {0.0, 2.49999, 4.99999, 7.49999,
                                                                9.99999};
constexpr double LaterIterationThreshold[StandingLevels + 1] = {0.0, 2.4, 4.9, 7.4, 9.9};

struct GroupAndVariant {
  int group;
  int variant;
};

// id = 5 x (group - 1) + variant, with truncating division.
GroupAndVariant SplitStrategyId(int id) {
  int group = id / 5 + 1;
  int variant = id % 5;
  if (variant == 0) {
    variant = 5;
    group = group - 1;
  }
  return {group, variant};
}

class ReferenceModel {
 public:
  ReferenceModel(const ModelSettings& settings, Xoshiro256& random, bool keepViews)
      : settings_(settings),
        random_(random),
        n_(settings.Agents),
        private_(keepViews || settings.Observation < 1.0 || settings.AssessmentError > 0.0),
        agentStrategy_(static_cast<std::size_t>(n_) + 1, 0),
        strategyCount_(Strategies + 1, 0),
        prevStrategyCount_(Strategies + 1, 0),
        groupCount_(Groups + 1, 0),
        giftLevelCount_(GiftLevels + 1, 0),
        payoff_(static_cast<std::size_t>(n_) + 1, 0.0),
        givenTotal_(static_cast<std::size_t>(n_) + 1, 0.0),
        giftMatrix_(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_), 0.0),
        standingFlags_(StandingLevels + 1, std::vector<bool>(static_cast<std::size_t>(n_) + 1)),
        view_(static_cast<std::size_t>(n_) + 1,
              std::vector<Judgements>(static_cast<std::size_t>(n_) + 1)) {}

  RunRecord Execute() {
    RunRecord record;
    BeginRun();
    record.Snapshots.push_back(Show());
    do {
      BeginRound();
      do {
        BeginIteration();
        GiveAll();
        SettleIteration();
        // Views are formed after every iteration but a round's last.
        if (private_ && iteration_ < settings_.Iterations) FormViews();
      } while (iteration_ < settings_.Iterations);
      EndRound();
      Mutate();
      record.Snapshots.push_back(Show());
    } while (!finished_);
    record.Rounds = round_;
    record.StopRules = stopRules_;
    return record;
  }

 private:
  // ---- Population -------------------------------------------------------------------------

  void DefaultValues() {
    const StartPopulation& start = settings_.Start;
    int agent = 1;
    const auto fill = [&](int firstId, int lastId, int perId) {
      for (int id = firstId; id <= lastId; ++id) {
        for (int k = 0; k < perId; ++k) {
          agentStrategy_[agent] = id;
          agent = agent + 1;
        }
      }
    };
    switch (start.Scenario) {
      case 0:  // "C_Alt"
        fill(1, 5, 12);
        fill(6, 25, 2);
        activeStrategies_ = 25;
        break;
      case 1:  // "5% C_Alts"
        fill(1, 5, 19);
        fill(21, 25, 1);
        activeStrategies_ = 25;
        break;
      case 2:  // "C/I_Alt"
        fill(1, 5, 12);
        fill(6, 45, 1);
        activeStrategies_ = 45;
        break;
      case 3:  // "5% I_Alt"
        fill(1, 5, 19);
        fill(41, 45, 1);
        activeStrategies_ = 45;
        break;
      default:  // an explicit population: a block of agents per id, ids ascending
        activeStrategies_ = 25;
        for (const StartPopulation::Block& block : start.Blocks) {
          fill(block.Id, block.Id, block.Count);
          if (block.Id > 25) activeStrategies_ = 45;
        }
        break;
    }
    // Mutation is on by default only in the two scenarios without a 5 % minority.
    if (settings_.Mutation) {
      mutationChance_ = *settings_.Mutation;
    } else if (start.Scenario == 0 || start.Scenario == 2) {
      mutationChance_ = ScenarioMutationChance;
    } else {
      mutationChance_ = 0.0;
    }
    Recount();
  }

  void Recount() {
    for (int s = 1; s <= Strategies; ++s) strategyCount_[s] = 0;
    for (int a = 1; a <= n_; ++a) strategyCount_[agentStrategy_[a]] += 1;
    for (int g = 1; g <= Groups; ++g) {
      groupCount_[g] = 0;
      for (int s = 5 * g - 4; s <= 5 * g; ++s) groupCount_[g] += strategyCount_[s];
    }
  }

  // ---- Run loop ---------------------------------------------------------------------------

  void BeginRun() {
    DefaultValues();
    round_ = 0;
    finished_ = false;
    steadyOnce_ = false;
    stopRules_ = 0;
  }

  void BeginRound() {
    round_ = round_ + 1;
    iteration_ = 0;
    for (int a = 1; a <= n_; ++a) {
      payoff_[a] = 0.0;
      givenTotal_[a] = 0.0;
    }
    // Every view starts the round with every judgement yes.
    for (auto& row : view_) {
      for (Judgements& judgements : row) judgements.fill(true);
    }
  }

  void BeginIteration() {
    iteration_ = iteration_ + 1;
    for (double& entry : giftMatrix_) entry = 0.0;
  }

  Snapshot Show() const {
    Snapshot snapshot;
    snapshot.Round = round_;
    snapshot.Finished = finished_;
    snapshot.Strategy = agentStrategy_;
    snapshot.StrategyCount = strategyCount_;
    snapshot.PrevStrategyCount = prevStrategyCount_;
    snapshot.GroupCount = groupCount_;
    snapshot.Payoff = payoff_;
    return snapshot;
  }

  // Entry [giver, receiver] of the N x N gift matrix, both indices 1..N.
  double& Gift(int giver, int receiver) {
    return giftMatrix_[static_cast<std::size_t>(giver - 1) * static_cast<std::size_t>(n_) +
                       static_cast<std::size_t>(receiver - 1)];
  }

  // ---- Giving -----------------------------------------------------------------------------

  void GiveAll() {
    for (int a = 1; a <= n_; ++a) {
      const int id = agentStrategy_[a];
      if (id >= 1 && id <= 5) {
        GiveNone(a);
      } else if (id >= 6 && id <= 25) {
        GiveByFamily(a, id, /*byStanding=*/false);
      } else if (id >= 26 && id <= 45) {
        GiveByFamily(a, id, /*byStanding=*/true);
      }
    }
  }

  void GiveNone(int a) { Gift(a, a) = EndowmentPerIteration; }

  // Whether giver a of a later iteration considers agent i: with public reputations by i's total
  // or standing of the iteration before, with private ones by a's own view of i. Variant 1 of
  // either family considers everyone.
  bool Passes(int a, int i, bool byStanding, int level, int variant, double threshold) const {
    if (variant == 1) return true;
    if (private_) {
      // Judgements 0..3: gave at least 2.5, 5.0, 7.5, 10.0; 4..7: stands at level 1..4.
      return byStanding ? view_[a][i][3 + level] : view_[a][i][variant - 2];
    }
    return byStanding ? standingFlags_[level][i] : givenTotal_[i] >= threshold;
  }

  // The C_Alt and I_Alt rules differ only in their parameters and in who is a candidate.
  void GiveByFamily(int a, int id, bool byStanding) {
    // 1. Parameters.
    const GroupAndVariant parts = SplitStrategyId(id);
    double giftAmount = 0.0;
    double threshold = 0.0;
    int level = 0;
    if (byStanding) {
      giftAmount = ExtendedMultiply(parts.group - 5, LevelStep);
      level = parts.variant - 1;
    } else {
      giftAmount = ExtendedMultiply(parts.group - 1, LevelStep);
      threshold = ExtendedMultiply(parts.variant - 1, LevelStep);
    }
    double unitGift = ExtendedDivide(giftAmount, 8.0);

    // 2. Clear.
    std::vector<bool> chosen(static_cast<std::size_t>(n_) + 1, false);
    std::vector<int> list(static_cast<std::size_t>(n_) + 1, 0);  // entries 1..count
    int count = 0;

    // Under direct sampling the giver draws from its own source, keyed by the run's seed and
    // counting (round, iteration, giver).
    const bool direct = settings_.Draws == FindSampling("direct");
    GiverRandom own(random_.Seed(), round_, iteration_, a);

    if (direct) {
      // The candidates in ascending order: every other agent in the opening draw, else those
      // that pass the family's test.
      for (int i = 1; i <= n_; ++i) {
        if (i == a) continue;
        bool candidate = iteration_ == 1;
        if (!candidate) candidate = Passes(a, i, byStanding, level, parts.variant, threshold);
        if (candidate) {
          count = count + 1;
          list[count] = i;
        }
      }
      if (count > 8) {
        // Floyd's algorithm over the positions 0..count-1 of the list: for j = count-8 to
        // count-1, t uniform in 0..j joins the set, or j when t is in it already.
        std::vector<bool> inSet(static_cast<std::size_t>(count), false);
        for (int j = count - 8; j <= count - 1; ++j) {
          const int t = own.UniformInt(j + 1);
          if (inSet[t]) {
            inSet[j] = true;
          } else {
            inSet[t] = true;
          }
        }
        int kept = 0;
        for (int p = 0; p < count; ++p) {
          if (inSet[p]) {
            kept = kept + 1;
            list[kept] = list[p + 1];
          }
        }
        count = kept;
      }
      // Fewer than eight share the whole gift amount.
      if (count > 0 && count < 8) unitGift = ExtendedDivide(giftAmount, count);
    } else if (iteration_ == 1) {
      // 3. Opening draw: distinct others until the gift amount is covered; the test follows
      // every draw, a rejected one too.
      double sum = 0.0;
      do {
        const int r = random_.UniformInt(n_);
        const int j = r + 1;
        if (!chosen[j] && j != a) {
          chosen[j] = true;
          sum = ExtendedAdd(sum, unitGift);
        }
      } while (!(sum >= giftAmount));
      for (int j = 1; j <= n_; ++j) {
        if (chosen[j]) {
          count = count + 1;
          list[count] = j;
        }
      }
    } else {
      // 4.1 and 4.2. Candidates, in ascending order.
      for (int i = 1; i <= n_; ++i) {
        if (i == a) continue;
        const bool candidate = Passes(a, i, byStanding, level, parts.variant, threshold);
        if (candidate) {
          count = count + 1;
          list[count] = i;
        }
      }
      // 4.3. Thinning: remove random entries, shifting the rest down, until the gift amount
      // covers the remaining unit gifts.
      if (ExtendedMultiply(count, unitGift) > giftAmount) {
        double sum = ExtendedMultiply(count, unitGift);
        do {
          const int r = random_.UniformInt(count);
          const int k = r + 1;
          for (int m = k; m < count; ++m) list[m] = list[m + 1];
          list[count] = 0;
          count = count - 1;
          sum = ExtendedSubtract(sum, unitGift);
        } while (!(sum <= giftAmount));
      }
      // 4.4. Re-division: fewer recipients share the whole gift amount.
      if (count > 0 && ExtendedMultiply(count, unitGift) < giftAmount) {
        unitGift = ExtendedDivide(giftAmount, count);
      }
    }

    // 5. Write. With execution errors, each gift of the list, first to last, fails when a
    // uniform real falls below the error chance, and the giver keeps it; without, nothing is
    // drawn.
    double total = 0.0;
    for (int k = 1; k <= count; ++k) {
      bool fails = false;
      if (settings_.Error > 0.0) {
        const double x = direct ? own.UniformReal() : random_.UniformReal();
        fails = x < settings_.Error;
      }
      if (!fails) {
        Gift(a, list[k]) = unitGift;
        total = ExtendedAdd(total, unitGift);
      }
    }
    Gift(a, a) = ExtendedSubtract(EndowmentPerIteration, total);
  }

  // ---- Payoff and standing ----------------------------------------------------------------

  void SettleIteration() {
    // 1. What each agent gave to the others.
    for (int i = 1; i <= n_; ++i) {
      double sum = 0.0;
      for (int j = 1; j <= n_; ++j) {
        if (j != i) sum = ExtendedAdd(sum, Gift(i, j));
      }
      givenTotal_[i] = sum;
    }

    if (iteration_ == 1) {
      // 2. First iteration: giving enough is standing enough.
      for (int level = 1; level <= StandingLevels; ++level) {
        const double t = FirstIterationThreshold[level];
        for (int j = 1; j <= n_; ++j) standingFlags_[level][j] = givenTotal_[j] >= t;
      }
    } else {
      // 3. Later iterations: giving enough, and enough of it to agents that gave enough.
      std::vector<bool> f(static_cast<std::size_t>(n_) + 1, false);
      for (int level = 1; level <= StandingLevels; ++level) {
        const double t = LaterIterationThreshold[level];
        for (int k = 1; k <= n_; ++k) f[k] = givenTotal_[k] >= t;
        for (int j = 1; j <= n_; ++j) {
          if (!f[j]) {
            standingFlags_[level][j] = false;
            continue;
          }
          double s = 0.0;
          for (int k = 1; k <= n_; ++k) {
            if (k != j && f[k]) s = ExtendedAdd(s, Gift(j, k));
          }
          standingFlags_[level][j] = s >= t;
        }
      }
    }

    // The gifts as given, which observers judge.
    givenGifts_ = giftMatrix_;

    // 4. A received gift is worth the benefit times the gift; what is kept is not multiplied.
    for (int i = 1; i <= n_; ++i) {
      for (int j = 1; j <= n_; ++j) {
        if (i != j) Gift(i, j) = ExtendedMultiply(settings_.Benefit, Gift(i, j));
      }
    }

    // 5. The weight: the discount applied (Iteration - 1) times, rounded after each step.
    double w = 1.0;
    for (int k = 1; k <= iteration_ - 1; ++k) w = ExtendedScale(w, settings_.Discount);

    // 6. Each agent's column, the diagonal included, weighted into its payoff with the product
    // kept unrounded.
    for (int c = 1; c <= n_; ++c) {
      double r = 0.0;
      for (int giver = 1; giver <= n_; ++giver) r = ExtendedAdd(r, Gift(giver, c));
      payoff_[c] = ExtendedMultiplyAdd(payoff_[c], w, r);
    }
  }

  // ---- Private reputations ----------------------------------------------------------------

  // Observer o, in turn for o = 1..N, draws from its own source whether it observes each other
  // agent (in ascending order) and, for each it observes, whether each of its eight judgements is
  // wrong; then it judges every agent it observed, from that agent's gifts as given and its own
  // view of the receivers, and turns the judgements an error hit.
  void FormViews() {
    const double q = settings_.Observation;
    const double e = settings_.AssessmentError;
    for (int o = 1; o <= n_; ++o) {
      GiverRandom own = GiverRandom::ForObserver(random_.Seed(), round_, iteration_, o);
      std::vector<bool> seen(static_cast<std::size_t>(n_) + 1, false);
      std::vector<Judgements> wrong(static_cast<std::size_t>(n_) + 1);
      for (int j = 1; j <= n_; ++j) {
        if (j == o) continue;
        if (q == 1.0) {
          seen[j] = true;
        } else if (q > 0.0) {
          seen[j] = static_cast<double>(own.NextWord()) < q * 0x1p32;
        }
        if (!seen[j]) continue;
        for (int b = 0; b < 8; ++b) {
          if (e == 1.0) {
            wrong[j][b] = true;
          } else if (e > 0.0) {
            wrong[j][b] = static_cast<double>(own.NextWord()) < e * 0x1p32;
          } else {
            wrong[j][b] = false;
          }
        }
      }
      // What it gave itself an agent knows.
      seen[o] = true;

      std::vector<Judgements> formed = view_[o];
      for (int j = 1; j <= n_; ++j) {
        if (j == o || !seen[j]) continue;
        Judgements judgements{};
        for (int b = 0; b < 4; ++b) {
          judgements[b] = givenTotal_[j] >= ExtendedMultiply(b + 1, LevelStep);
        }
        for (int level = 1; level <= StandingLevels; ++level) {
          if (iteration_ == 1) {
            judgements[3 + level] = givenTotal_[j] >= FirstIterationThreshold[level];
            continue;
          }
          const double t = LaterIterationThreshold[level];
          if (!(givenTotal_[j] >= t)) {
            judgements[3 + level] = false;
            continue;
          }
          double s = 0.0;
          for (int k = 1; k <= n_; ++k) {
            if (k == j) continue;
            // A receiver o observed (or o itself) by what it gave; any other by o's judgement
            // that it gave at least the level's amount.
            const bool gaveEnough = seen[k] ? givenTotal_[k] >= t : view_[o][k][level - 1];
            if (gaveEnough) s = ExtendedAdd(s, GivenGift(j, k));
          }
          judgements[3 + level] = s >= t;
        }
        for (int b = 0; b < 8; ++b) formed[j][b] = judgements[b] != wrong[j][b];
      }
      view_[o] = formed;
    }
  }

  double GivenGift(int giver, int receiver) const {
    return givenGifts_[static_cast<std::size_t>(giver - 1) * static_cast<std::size_t>(n_) +
                       static_cast<std::size_t>(receiver - 1)];
  }

  // ---- Round end --------------------------------------------------------------------------

  void EndRound() {
    // 1 to 4. The update rule.
    ApplyUpdateRule(settings_, random_, payoff_, agentStrategy_);

    // 5. Recount, keeping the counts of the round's start.
    for (int s = 1; s <= activeStrategies_; ++s) prevStrategyCount_[s] = strategyCount_[s];
    Recount();

    // 6. Change measure.
    int d = 0;
    for (int s = 1; s <= activeStrategies_; ++s) {
      const int change = strategyCount_[s] - prevStrategyCount_[s];
      d = d + change * change;
    }

    const unsigned rules = settings_.StopRules;
    // 7. Steady rule: two round ends in a row without a change in the counts.
    if (rules & StopSteady) {
      if (d == 0 && !steadyOnce_) {
        steadyOnce_ = true;
      } else if (d == 0 && steadyOnce_) {
        Finish(StopSteady);
      } else {
        steadyOnce_ = false;
      }
    }

    // 8. Round limit, which always applies.
    if (round_ == settings_.RoundLimit) Finish(StopRoundLimit);

    // 9. Uniform group.
    if (rules & StopUniformGroup) {
      for (int g = 1; g <= Groups; ++g) {
        if (groupCount_[g] == n_) Finish(StopUniformGroup);
      }
    }

    // 10. Uniform gift amount, both families of one amount taken together.
    giftLevelCount_[1] = groupCount_[1];
    for (int level = 2; level <= GiftLevels; ++level) {
      giftLevelCount_[level] = groupCount_[level] + groupCount_[level + 4];
    }
    if (rules & StopUniformGift) {
      for (int level = 1; level <= GiftLevels; ++level) {
        if (giftLevelCount_[level] == n_) Finish(StopUniformGift);
      }
    }

    // 11. Uniform strategy.
    if (rules & StopUniformStrategy) {
      for (int s = 1; s <= Strategies; ++s) {
        if (strategyCount_[s] == n_) Finish(StopUniformStrategy);
      }
    }
  }

  void Finish(StopRule rule) {
    finished_ = true;
    stopRules_ = stopRules_ | rule;
  }

  void Mutate() {
    // A chance of 0 switches mutation off and draws nothing; the last round mutates nobody.
    if (mutationChance_ > 0.0 && !finished_) {
      for (int a = 1; a <= n_; ++a) {
        const double x = random_.UniformReal();
        if (x < mutationChance_) {
          int r = 0;
          do {
            r = random_.UniformInt(activeStrategies_) + 1;
          } while (r == agentStrategy_[a]);
          agentStrategy_[a] = r;
        }
      }
    }
    Recount();
  }

  const ModelSettings& settings_;
  Xoshiro256& random_;
  const int n_;
  const bool private_;

  // Population.
  std::vector<int> agentStrategy_;      // [1..N]
  std::vector<int> strategyCount_;      // [1..45]
  std::vector<int> prevStrategyCount_;  // [1..45]
  std::vector<int> groupCount_;         // [1..9]
  std::vector<int> giftLevelCount_;     // [1..5]
  int activeStrategies_ = 0;
  double mutationChance_ = 0.0;

  // Run state.
  int round_ = 0;
  int iteration_ = 0;
  bool finished_ = false;
  bool steadyOnce_ = false;
  unsigned stopRules_ = 0;
  std::vector<double> payoff_;                    // [1..N]
  std::vector<double> givenTotal_;                // [1..N]
  std::vector<double> giftMatrix_;                // N x N, row = giver
  std::vector<std::vector<bool>> standingFlags_;  // [1..4][1..N]
  std::vector<double> givenGifts_;                // the gift matrix before the benefit

  // Private reputations: view_[o][j], what observer o holds of agent j.
  using Judgements = std::array<bool, 8>;
  std::vector<std::vector<Judgements>> view_;
};

}  // namespace

RunRecord RunReferenceModel(const ModelSettings& settings, Xoshiro256& random, bool keepViews) {
  ReferenceModel model(settings, random, keepViews);
  return model.Execute();
}

}  // namespace zantrel::reference
