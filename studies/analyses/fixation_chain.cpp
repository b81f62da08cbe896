#include "fixation_chain.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zantrel::studies {

namespace {

// A non-negative number as Fraction x 2^Exponent, the fraction in [0.5, 1), or 0, or infinite.
struct Scaled {
  double Fraction = 0.0;
  long long Exponent = 0;

  static Scaled Of(double value) {
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    return {fraction, exponent};
  }
  bool Zero() const { return Fraction == 0.0; }
  bool Infinite() const { return std::isinf(Fraction); }

  Scaled Times(double value) const {
    Scaled product = Of(Fraction * Of(value).Fraction);
    product.Exponent += Exponent + Of(value).Exponent;
    return product;
  }
  Scaled Over(double value) const {
    Scaled quotient = Of(Fraction / Of(value).Fraction);
    quotient.Exponent += Exponent - Of(value).Exponent;
    return quotient;
  }
  Scaled Plus(const Scaled& other) const {
    if (other.Zero() || Infinite()) return *this;
    if (Zero() || other.Infinite()) return other;
    const long long top = std::max(Exponent, other.Exponent);
    // Aligned to the larger: a term more than 2^-1100 below it vanishes, as it should.
    const auto shift = [top](const Scaled& x) {
      return std::ldexp(x.Fraction, static_cast<int>(std::max(x.Exponent - top, -1100LL)));
    };
    Scaled sum = Of(shift(*this) + shift(other));
    sum.Exponent += top;
    return sum;
  }
  // 1 / x for x >= 1, as a double (which may underflow to 0).
  double Reciprocal() const {
    if (Infinite()) return 0.0;
    const long long exponent = std::max(-Exponent, -1100LL);
    return std::ldexp(1.0 / Fraction, static_cast<int>(exponent));
  }
};

// 1 / (1 + sum_j prod_{i<=j} down(i) / up(i)) over j = 1..steps, ratio(i) giving the pair
// (down, up); up(i) = 0 anywhere gives 0.
template <class Ratio>
double FixationFrom(std::size_t steps, Ratio ratio) {
  // A count the chain cannot leave upwards is never passed, whatever lies below it.
  for (std::size_t i = 0; i < steps; ++i) {
    if (ratio(i).second == 0.0) return 0.0;
  }
  Scaled sum = Scaled::Of(1.0);
  Scaled product = Scaled::Of(1.0);
  for (std::size_t i = 0; i < steps; ++i) {
    const auto [numerator, denominator] = ratio(i);
    product = product.Times(numerator).Over(denominator);
    if (product.Zero()) break;
    sum = sum.Plus(product);
  }
  return sum.Reciprocal();
}

}  // namespace

ChainFixation FixationOfChain(std::span<const double> plus, std::span<const double> minus) {
  if (plus.size() != minus.size() || plus.empty()) {
    throw std::invalid_argument("a chain needs T+ and T- at the same counts, at least one");
  }
  const std::size_t steps = plus.size();
  for (std::size_t i = 0; i < steps; ++i) {
    if (!(plus[i] >= 0.0 && minus[i] >= 0.0 && plus[i] <= 1.0 && minus[i] <= 1.0)) {
      throw std::invalid_argument("a chance of the chain is not within 0 and 1");
    }
  }
  ChainFixation fixation;
  fixation.Forward = FixationFrom(steps, [&](std::size_t i) {
    return std::pair{minus[i], plus[i]};
  });
  fixation.Backward = FixationFrom(steps, [&](std::size_t i) {
    return std::pair{plus[steps - 1 - i], minus[steps - 1 - i]};
  });
  return fixation;
}

PercentileInterval NearestRankInterval(std::vector<double>& values) {
  if (values.empty()) throw std::invalid_argument("an interval of no values");
  std::sort(values.begin(), values.end());
  const auto count = static_cast<std::uint64_t>(values.size());
  const auto rank = [count](std::uint64_t permille) {  // nearest rank of permille / 10 %
    return static_cast<std::size_t>(std::max<std::uint64_t>(1, (permille * count + 999) / 1000) -
                                    1);
  };
  return {values[rank(25)], values[rank(975)]};
}

}  // namespace zantrel::studies
