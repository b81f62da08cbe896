#include "reference_update_rules.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "extended.hpp"

namespace zantrel::reference {

namespace {

class UpdateRuleReference {
 public:
  UpdateRuleReference(const ModelSettings& settings, Xoshiro256& random,
                      const std::vector<double>& payoff, std::vector<int>& agentStrategy)
      : settings_(settings),
        random_(random),
        n_(settings.Agents),
        payoff_(payoff),
        agentStrategy_(agentStrategy) {}

  void Apply() {
    const std::string_view rule = UpdateRuleNames()[settings_.Update.Index];
    if (rule == "truncation") {
      Truncation();
    } else if (rule == "imitation") {
      Imitation();
    } else if (rule == "moran") {
      Moran();
    } else if (rule == "moran-bd") {
      MoranBirthDeath();
    } else if (rule == "fermi") {
      Fermi();
    } else {
      throw std::logic_error("the reference model has no update rule " + std::string(rule));
    }
  }

 private:
  struct RankEntry {
    double payoff;
    int agent;
  };

  // Draws agents from the tie block `c` (1-based, 0 marks a drawn entry) and appends them to
  // `list` until it holds `selection` agents. At least one number is drawn.
  void DrawFromTieBlock(std::vector<int>& c, int n, std::vector<int>& list) {
    const auto selection = static_cast<std::size_t>(settings_.Selection);
    do {
      const int r = random_.UniformInt(n) + 1;
      if (c[r] != 0) {
        list.push_back(c[r]);
        c[r] = 0;
      }
    } while (list.size() < selection);
  }

  // Truncation: the `selection` worst agents take the strategies of the `selection` best.
  void Truncation() {
    const int selection = settings_.Selection;

    // 1. Ranking by an exchange sort into descending order of payoff.
    std::vector<RankEntry> rank(static_cast<std::size_t>(n_) + 1);
    for (int k = 1; k <= n_; ++k) rank[k] = {payoff_[k], k};
    for (int i = 1; i <= n_ - 1; ++i) {
      for (int j = i + 1; j <= n_; ++j) {
        if (rank[j].payoff > rank[i].payoff) {
          const RankEntry swap = rank[i];
          rank[i] = rank[j];
          rank[j] = swap;
        }
      }
    }

    // 2. The top list; ties at position `selection` are broken by a random draw.
    std::vector<int> top;
    {
      const int p = selection;
      const double v = rank[p].payoff;
      int f = p;
      while (f > 1 && rank[f - 1].payoff == v) f = f - 1;
      int l = p;
      while (l < n_ && rank[l + 1].payoff == v) l = l + 1;
      const int n = l - f + 1;
      for (int k = 1; k <= f - 1; ++k) top.push_back(rank[k].agent);
      std::vector<int> c(static_cast<std::size_t>(n) + 1, 0);
      for (int k = 1; k <= n; ++k) c[k] = rank[f + k - 1].agent;
      DrawFromTieBlock(c, n, top);
    }

    // 3. The bottom list, lowest first; ties at position N - selection + 1 likewise.
    std::vector<int> bottom;
    {
      const int p = n_ - selection + 1;
      const double v = rank[p].payoff;
      int f = p;
      while (f > 1 && rank[f - 1].payoff == v) f = f - 1;
      int l = p;
      while (l < n_ && rank[l + 1].payoff == v) l = l + 1;
      const int n = l - f + 1;
      for (int k = n_; k >= l + 1; --k) bottom.push_back(rank[k].agent);
      std::vector<int> c(static_cast<std::size_t>(n) + 1, 0);
      for (int k = 1; k <= n; ++k) c[k] = rank[l - k + 1].agent;
      DrawFromTieBlock(c, n, bottom);
    }

    // 4. Replacement in order: an agent replaced earlier passes on its new strategy.
    for (int k = 0; k < selection; ++k) {
      agentStrategy_[bottom[k]] = agentStrategy_[top[k]];
    }
  }

  // Proportional imitation: each agent in turn draws a partner among the others and, when the
  // partner earned more, copies the strategy the partner ended the round with, with a chance of
  // the payoff difference over the payoff range.
  void Imitation() {
    double pMax = payoff_[1];
    double pMin = payoff_[1];
    for (int a = 2; a <= n_; ++a) {
      if (payoff_[a] > pMax) pMax = payoff_[a];
      if (payoff_[a] < pMin) pMin = payoff_[a];
    }
    const std::vector<int> roundEnd = agentStrategy_;
    for (int a = 1; a <= n_; ++a) {
      const int r = random_.UniformInt(n_ - 1);
      int j = r + 1;
      if (j >= a) j = j + 1;
      if (payoff_[j] > payoff_[a]) {
        const double x = random_.UniformReal();
        const double difference = ExtendedSubtract(payoff_[j], payoff_[a]);
        const double range = ExtendedSubtract(pMax, pMin);
        if (x < ExtendedDivide(difference, range)) agentStrategy_[a] = roundEnd[j];
      }
    }
  }

  // Moran death-birth, `selection` events: a uniform agent dies, and another, drawn in
  // proportion to payoff (uniformly when the others' payoffs add up to 0), passes on its
  // strategy as it stands.
  void Moran() {
    for (int event = 1; event <= settings_.Selection; ++event) {
      const int r = random_.UniformInt(n_);
      const int d = r + 1;
      double s = 0.0;
      for (int c = 1; c <= n_; ++c) {
        if (c != d) s = ExtendedAdd(s, payoff_[c]);
      }
      int parent = 0;
      if (s > 0.0) {
        const double x = random_.UniformReal();
        const double target = ExtendedMultiply(x, s);
        double running = 0.0;
        for (int c = 1; c <= n_; ++c) {
          if (c == d) continue;
          running = ExtendedAdd(running, payoff_[c]);
          if (running > target) {
            parent = c;
            break;
          }
        }
        if (parent == 0) {
          for (int c = 1; c <= n_; ++c) {
            if (c != d) parent = c;
          }
        }
      } else {
        const int q = random_.UniformInt(n_ - 1);
        parent = q + 1;
        if (parent >= d) parent = parent + 1;
      }
      agentStrategy_[d] = agentStrategy_[parent];
    }
  }

  // Moran birth-death, `selection` events: a parent drawn in proportion to payoff among all
  // agents (uniformly when their payoffs add up to 0), then a uniform other that dies and takes
  // the parent's strategy as it stands.
  void MoranBirthDeath() {
    for (int event = 1; event <= settings_.Selection; ++event) {
      double s = 0.0;
      for (int c = 1; c <= n_; ++c) s = ExtendedAdd(s, payoff_[c]);
      int parent = 0;
      if (s > 0.0) {
        const double x = random_.UniformReal();
        const double target = ExtendedMultiply(x, s);
        double running = 0.0;
        for (int c = 1; c <= n_ && parent == 0; ++c) {
          running = ExtendedAdd(running, payoff_[c]);
          if (running > target) parent = c;
        }
        if (parent == 0) parent = n_;
      } else {
        parent = random_.UniformInt(n_) + 1;
      }
      const int q = random_.UniformInt(n_ - 1);
      int d = q + 1;
      if (d >= parent) d = d + 1;
      agentStrategy_[d] = agentStrategy_[parent];
    }
  }

  // e^y as the model forms it: no C library's exp, the series of e^r after taking out k ln 2.
  static double Exp(double y) {
    if (y < -708.0) return 0.0;
    if (y > 0x1.62e42fefa39efp9) return std::numeric_limits<double>::infinity();
    const double k = std::floor(ExtendedAdd(ExtendedMultiply(y, 0x1.71547652b82fep0), 0.5));
    const double r =
        ExtendedSubtract(ExtendedSubtract(y, ExtendedMultiply(k, 0x1.62e42fee00000p-1)),
                         ExtendedMultiply(k, 0x1.a39ef35793c76p-33));
    double c[14];
    double factorial = 1.0;
    for (int n = 0; n <= 13; ++n) {
      if (n > 0) factorial = factorial * n;
      c[n] = ExtendedDivide(1.0, factorial);
    }
    double sum = c[13];
    for (int n = 12; n >= 0; --n) sum = ExtendedAdd(ExtendedMultiply(sum, r), c[n]);
    // Times 2^k, one exact doubling or halving at a time (the result is never subnormal).
    for (int j = 0; j < k; ++j) sum = sum * 2.0;
    for (int j = 0; j > k; --j) sum = sum * 0.5;
    return sum;
  }

  // The pairwise comparison, `selection` events: an agent a and another b, uniform, and a takes
  // b's strategy as it stands with the chance 1 / (1 + e^-t), t = beta (P b - P a).
  void Fermi() {
    for (int event = 1; event <= settings_.Selection; ++event) {
      const int a = random_.UniformInt(n_) + 1;
      const int r = random_.UniformInt(n_ - 1);
      int b = r + 1;
      if (b >= a) b = b + 1;
      const double x = random_.UniformReal();
      const double t = ExtendedMultiply(settings_.Beta, ExtendedSubtract(payoff_[b], payoff_[a]));
      const double e = Exp(-t);
      double p = 0.0;
      if (e != std::numeric_limits<double>::infinity())
        p = ExtendedDivide(1.0, ExtendedAdd(1.0, e));
      if (x < p) agentStrategy_[a] = agentStrategy_[b];
    }
  }

  const ModelSettings& settings_;
  Xoshiro256& random_;
  const int n_;
  const std::vector<double>& payoff_;  // [1..N]
  std::vector<int>& agentStrategy_;    // [1..N]
};

}  // namespace

void ApplyUpdateRule(const ModelSettings& settings, Xoshiro256& random,
                     const std::vector<double>& payoff, std::vector<int>& agentStrategy) {
  UpdateRuleReference(settings, random, payoff, agentStrategy).Apply();
}

}  // namespace zantrel::reference
