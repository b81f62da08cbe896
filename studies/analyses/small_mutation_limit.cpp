#include "small_mutation_limit.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "fixation_chain.hpp"
#include "random.hpp"

namespace zantrel::studies {

namespace {

using Matrix = std::vector<std::vector<double>>;

// The strategies of the one closed class of the chain, or none when there are several. A
// strategy is in a closed class when every strategy it can reach can reach it back.
std::optional<std::vector<int>> OnlyClosedClass(const Matrix& rho) {
  const int count = static_cast<int>(rho.size());
  std::vector<std::vector<bool>> reach(count, std::vector<bool>(count, false));
  for (int r = 0; r < count; ++r) {
    reach[r][r] = true;
    for (int m = 0; m < count; ++m) {
      if (m != r && rho[r][m] > 0.0) reach[r][m] = true;
    }
  }
  for (int via = 0; via < count; ++via) {
    for (int r = 0; r < count; ++r) {
      if (!reach[r][via]) continue;
      for (int m = 0; m < count; ++m) {
        if (reach[via][m]) reach[r][m] = true;
      }
    }
  }
  std::optional<std::vector<int>> closed;
  for (int r = 0; r < count; ++r) {
    bool isClosed = true;
    for (int m = 0; m < count; ++m) {
      if (reach[r][m] && !reach[m][r]) isClosed = false;
    }
    if (!isClosed) continue;
    if (!closed) {
      closed.emplace();
      for (int m = 0; m < count; ++m) {
        if (reach[r][m]) closed->push_back(m);
      }
    } else if (std::find(closed->begin(), closed->end(), r) == closed->end()) {
      return std::nullopt;  // a second closed class
    }
  }
  return closed;
}

}  // namespace

std::optional<std::vector<double>> StationaryDistribution(const Matrix& rho) {
  const int strategies = static_cast<int>(rho.size());
  if (strategies < 2) throw std::invalid_argument("the chain needs two strategies or more");
  const auto closed = OnlyClosedClass(rho);
  if (!closed) return std::nullopt;
  std::vector<double> shares(strategies, 0.0);
  const int size = static_cast<int>(closed->size());
  if (size == 1) {
    shares[closed->front()] = 1.0;
    return shares;
  }
  // pi (T - I) = 0 on the class, transposed, with the last equation replaced by sum pi = 1. The
  // 1 / (S - 1) of T cancels out of the balance, so the rates are the rho themselves.
  Matrix a(size, std::vector<double>(size + 1, 0.0));
  for (int i = 0; i < size; ++i) {
    const int r = (*closed)[i];
    double out = 0.0;
    for (int j = 0; j < size; ++j) {
      if (j == i) continue;
      const double rate = rho[r][(*closed)[j]];
      a[j][i] += rate;  // into j from i
      out += rate;
    }
    a[i][i] -= out;
  }
  for (int i = 0; i < size; ++i) a[size - 1][i] = 1.0;
  a[size - 1][size] = 1.0;
  // Gaussian elimination with partial pivoting: the class is irreducible, so the system is
  // regular.
  for (int column = 0; column < size; ++column) {
    int pivot = column;
    for (int row = column + 1; row < size; ++row) {
      if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) pivot = row;
    }
    std::swap(a[column], a[pivot]);
    for (int row = column + 1; row < size; ++row) {
      const double factor = a[row][column] / a[column][column];
      if (factor == 0.0) continue;
      for (int k = column; k <= size; ++k) a[row][k] -= factor * a[column][k];
    }
  }
  std::vector<double> solution(size, 0.0);
  for (int row = size - 1; row >= 0; --row) {
    double value = a[row][size];
    for (int k = row + 1; k < size; ++k) value -= a[row][k] * solution[k];
    solution[row] = value / a[row][row];
  }
  double total = 0.0;
  for (int i = 0; i < size; ++i) {
    solution[i] = std::max(0.0, solution[i]);
    total += solution[i];
  }
  for (int i = 0; i < size; ++i) shares[(*closed)[i]] = solution[i] / total;
  return shares;
}

namespace {

// The cumulative binomial distribution of `trials` draws of chance `p`, by the ratio of
// successive terms from the mode down and up, so that it neither underflows near the mode nor
// needs a logarithm (whose last bit differs between libraries).
std::vector<double> BinomialCdf(std::uint64_t trials, double p) {
  const auto n = static_cast<std::size_t>(trials);
  std::vector<double> terms(n + 1, 0.0);
  if (p <= 0.0) {
    terms[0] = 1.0;
  } else if (p >= 1.0) {
    terms[n] = 1.0;
  } else {
    const auto mode = static_cast<std::size_t>(std::floor(static_cast<double>(n + 1) * p));
    const std::size_t top = std::min(mode, n);
    const double odds = p / (1.0 - p);
    terms[top] = 1.0;
    for (std::size_t k = top; k < n; ++k) {
      terms[k + 1] = terms[k] * (static_cast<double>(n - k) / static_cast<double>(k + 1)) * odds;
    }
    for (std::size_t k = top; k > 0; --k) {
      terms[k - 1] = terms[k] * (static_cast<double>(k) / static_cast<double>(n - k + 1)) / odds;
    }
  }
  double total = 0.0;
  for (const double term : terms) total += term;
  double running = 0.0;
  for (double& term : terms) {
    running += term;
    term = running / total;
  }
  return terms;
}

}  // namespace

StationaryBootstrap BootstrapStationary(const FixationCounts& counts, int resamples,
                                        std::uint64_t seed) {
  const std::size_t strategies = counts.Fixed.size();
  std::vector<std::vector<std::vector<double>>> cdf(strategies,
                                                    std::vector<std::vector<double>>(strategies));
  for (std::size_t r = 0; r < strategies; ++r) {
    for (std::size_t m = 0; m < strategies; ++m) {
      const std::uint64_t runs = counts.Runs[r][m];
      if (m == r || runs == 0) continue;
      // At the estimate with half a fixation and half a loss added (Jeffreys' prior), so that
      // a pair that fixed in none or all of its runs still varies among the resamples: at the
      // estimate itself, such pairs would leave no doubt, and the intervals would cover the
      // true share too seldom when a fixation is rare.
      const double shrunk =
          (static_cast<double>(counts.Fixed[r][m]) + 0.5) / (static_cast<double>(runs) + 1.0);
      cdf[r][m] = BinomialCdf(runs, shrunk);
    }
  }
  Xoshiro256 random(seed);
  return BootstrapStationaryOf(strategies, resamples, [&](int, Matrix& rho) {
    for (std::size_t r = 0; r < strategies; ++r) {
      for (std::size_t m = 0; m < strategies; ++m) {
        if (cdf[r][m].empty()) continue;
        const double x = random.UniformReal();
        const auto drawn = static_cast<std::size_t>(
            std::upper_bound(cdf[r][m].begin(), cdf[r][m].end(), x) - cdf[r][m].begin());
        const std::size_t fixed = std::min(drawn, cdf[r][m].size() - 1);
        rho[r][m] = static_cast<double>(fixed) / static_cast<double>(counts.Runs[r][m]);
      }
    }
  });
}

StationaryBootstrap BootstrapStationaryOf(std::size_t strategies, int resamples,
                                          const std::function<void(int, Matrix&)>& resample) {
  std::vector<std::vector<double>> samples(strategies);
  Matrix rho(strategies, std::vector<double>(strategies, 0.0));
  StationaryBootstrap result;
  result.Resamples = resamples;
  for (int sample = 0; sample < resamples; ++sample) {
    resample(sample, rho);
    const auto shares = StationaryDistribution(rho);
    if (!shares) continue;
    ++result.Usable;
    for (std::size_t s = 0; s < strategies; ++s) samples[s].push_back((*shares)[s]);
  }
  result.Low.assign(strategies, 0.0);
  result.High.assign(strategies, 0.0);
  if (result.Usable == 0) return result;
  for (std::size_t s = 0; s < strategies; ++s) {
    const PercentileInterval interval = NearestRankInterval(samples[s]);
    result.Low[s] = interval.Low;
    result.High[s] = interval.High;
  }
  return result;
}

}  // namespace zantrel::studies
