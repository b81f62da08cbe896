#pragma once

// Decimal text to the nearest extended-precision number (64-bit significand, ties to even, with
// the format's subnormals and overflow to infinity), in exact integer arithmetic, so that every
// platform reads a setting such as "0.95" into the same bits as strtold does on x86-64, and
// whatever the locale's decimal point.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "extended_bits.hpp"

namespace zantrel {

namespace extended_decimal_detail {

// An unsigned integer of any size, 32-bit limbs, least significant first, no zero limbs on top.
class BigUnsigned {
 public:
  constexpr bool IsZero() const { return limbs_.empty(); }

  constexpr std::int64_t BitLength() const {
    if (limbs_.empty()) return 0;
    std::uint32_t top = limbs_.back();
    std::int64_t length = 32 * static_cast<std::int64_t>(limbs_.size() - 1);
    while (top != 0) {
      ++length;
      top >>= 1;
    }
    return length;
  }

  // this = this * factor + addend
  constexpr void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  constexpr void MultiplyByPowerOfFive(std::int64_t exponent) {
    constexpr std::uint32_t FiveToThe13 = 1220703125;  // the largest power of 5 below 2^32
    for (; exponent >= 13; exponent -= 13) MultiplyAdd(FiveToThe13, 0);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 5;
    MultiplyAdd(rest, 0);
  }

  constexpr void ShiftLeft(std::int64_t bits) {
    if (limbs_.empty() || bits == 0) return;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = static_cast<int>(bits % 32);
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0u);
  }

  constexpr void ShiftRightOne() {
    for (std::size_t k = 0; k < limbs_.size(); ++k) {
      const std::uint32_t above = k + 1 < limbs_.size() ? limbs_[k + 1] : 0;
      limbs_[k] = (limbs_[k] >> 1) | (above << 31);
    }
    Trim();
  }

  // this -= other, for other <= this.
  constexpr void Subtract(const BigUnsigned& other) {
    std::uint32_t borrow = 0;
    for (std::size_t k = 0; k < limbs_.size(); ++k) {
      const std::uint64_t take =
          static_cast<std::uint64_t>(k < other.limbs_.size() ? other.limbs_[k] : 0) + borrow;
      borrow = limbs_[k] < take ? 1 : 0;
      limbs_[k] = static_cast<std::uint32_t>(limbs_[k] - take);
    }
    Trim();
  }

  friend constexpr int Compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t k = a.limbs_.size(); k-- > 0;) {
      if (a.limbs_[k] != b.limbs_[k]) return a.limbs_[k] < b.limbs_[k] ? -1 : 1;
    }
    return 0;
  }

 private:
  constexpr void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// No point halfway between two neighbouring extended numbers, subnormals included, has more than
// 11515 significant decimal digits (an odd multiple of 2^-16446 below 2^16384). Past this many
// digits only whether any further digit is nonzero can change the rounding.
inline constexpr std::int64_t SignificantDigitLimit = 11600;

// Beyond these bounds on the decimal exponent of the leading digit the value overflows to
// infinity or is below half the smallest subnormal, 2^-16446 (about 1.8e-4951).
inline constexpr std::int64_t OverflowDecade = 4933;    // 1e4933 > the largest finite, 1.19e4932
inline constexpr std::int64_t UnderflowDecade = -4951;  // 1e-4951 < 2^-16446

inline constexpr std::int64_t ExponentCap = 1'000'000'000'000;

// Rounds (quotient + fraction) x 2^binaryExponent to the extended format, the quotient of
// 66 or 67 bits given as high (bits 64 and up) and low words, `inexact` telling whether the
// fraction in [0, 1) is nonzero.
constexpr ExtendedBits RoundToExtended(std::uint64_t high, std::uint64_t low, bool inexact,
                                       std::int64_t binaryExponent) {
  using namespace extended_layout;
  const ExtendedBits infinity{ExponentField, IntegerBit};
  const int length = 128 - (high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low));
  std::int64_t leading = length - 1 + binaryExponent;  // the exponent of the leading bit
  if (leading > Bias) return infinity;
  // Significant bits the result keeps: 64, fewer among the subnormals, none below them.
  const std::int64_t kept = leading >= 1 - Bias ? 64 : 64 - (1 - Bias - leading);
  const std::int64_t dropped = length - kept;  // at least 2
  if (dropped > length) return {0, 0};

  // The bit `dropped` places up, for a shift of 1..67 places.
  auto shifted = [&](std::int64_t places) {
    return places >= 64 ? high >> (places - 64) : (low >> places) | (high << (64 - places));
  };
  std::uint64_t significand = shifted(dropped);
  const bool roundBit = (shifted(dropped - 1) & 1) != 0;
  bool sticky = inexact;
  for (std::int64_t bit = 0; bit < dropped - 1 && !sticky; ++bit) {
    sticky = ((bit >= 64 ? high >> (bit - 64) : low >> bit) & 1) != 0;
  }
  if (roundBit && (sticky || (significand & 1) != 0)) {
    ++significand;
    if (kept == 64 && significand == 0) {  // carried out of 64 bits
      significand = IntegerBit;
      if (++leading > Bias) return infinity;
    }
  }
  if (kept < 64) {  // subnormal: significand x 2^-16445, unless rounding reached 2^-16382
    return {static_cast<std::uint16_t>(significand >= IntegerBit ? 1 : 0), significand};
  }
  return {static_cast<std::uint16_t>(leading + Bias), significand};
}

}  // namespace extended_decimal_detail

// The nearest extended number to a plain decimal as a user types it: digits with an optional
// point (at least one digit on either side), and an optional exponent of e or E, an optional
// sign and digits. Nothing else, not a sign in front, not even spaces, is accepted. Values too
// large for the format give infinity and values too small zero, as strtold gives them.
ZANTREL_CONSTEXPR_VECTOR std::optional<ExtendedBits> ParseExtendedBits(std::string_view text) {
  using namespace extended_decimal_detail;
  std::size_t at = 0;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

  // The digits from the first nonzero one on, at most SignificantDigitLimit of them; the
  // place of the first (counted in digits after the point, negative before it); whether any
  // digit past the limit is nonzero.
  std::vector<char> significant;  // (std::string is not constexpr with every compiler yet)
  std::int64_t firstPlace = 0;
  bool moreNonzero = false;
  auto takeDigit = [&](char c, std::int64_t place) {
    if (significant.empty()) {
      if (c == '0') return;
      firstPlace = place;
    }
    if (static_cast<std::int64_t>(significant.size()) < SignificantDigitLimit) {
      significant.push_back(c);
    } else {
      moreNonzero |= c != '0';
    }
  };

  std::int64_t integerDigits = 0, fractionDigits = 0;
  for (; at < text.size() && isDigit(text[at]); ++at) ++integerDigits;
  const std::size_t integerStart = at - static_cast<std::size_t>(integerDigits);
  if (at < text.size() && text[at] == '.') {
    ++at;
    for (; at < text.size() && isDigit(text[at]); ++at) ++fractionDigits;
  }
  if (integerDigits + fractionDigits == 0) return std::nullopt;
  for (std::int64_t k = 0; k < integerDigits; ++k) {
    takeDigit(text[integerStart + static_cast<std::size_t>(k)], k - integerDigits + 1);
  }
  const std::size_t fractionStart = integerStart + static_cast<std::size_t>(integerDigits) + 1;
  for (std::int64_t k = 0; k < fractionDigits; ++k) {
    takeDigit(text[fractionStart + static_cast<std::size_t>(k)], k + 1);
  }

  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponentNegative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      exponentNegative = text[at++] == '-';
    }
    if (at == text.size() || !isDigit(text[at])) return std::nullopt;
    for (; at < text.size() && isDigit(text[at]); ++at) {
      if (exponent < ExponentCap) exponent = exponent * 10 + (text[at] - '0');
    }
    if (exponentNegative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;

  if (significant.empty()) return ExtendedBits{0, 0};

  // When digits past the limit are not all zero, a 1 after the limit stands for them: no
  // halfway point lies between the two. Otherwise trailing zeros add nothing.
  if (moreNonzero) {
    significant.push_back('1');
  } else {
    while (significant.back() == '0') significant.pop_back();
  }
  const auto kept = static_cast<std::int64_t>(significant.size());
  const std::int64_t lastKeptPlace = firstPlace + kept - 1;
  BigUnsigned digits;
  for (std::size_t k = 0; k < significant.size(); k += 9) {  // nine digits fit 32 bits
    std::uint32_t chunk = 0, scale = 1;
    for (std::size_t i = k; i < k + 9 && i < significant.size(); ++i) {
      chunk = chunk * 10 + static_cast<std::uint32_t>(significant[i] - '0');
      scale *= 10;
    }
    digits.MultiplyAdd(scale, chunk);
  }

  // value = digits x 10^power
  const std::int64_t power = exponent - lastKeptPlace;
  const std::int64_t decade = kept + power - 1;  // the leading digit's power of ten
  if (decade >= OverflowDecade) {
    return ExtendedBits{extended_layout::ExponentField, extended_layout::IntegerBit};
  }
  if (decade < UnderflowDecade) return ExtendedBits{0, 0};

  // value = numerator / denominator x 2^power with the powers of five in the fraction.
  BigUnsigned& numerator = digits;
  BigUnsigned denominator;
  denominator.MultiplyAdd(1, 1);
  if (power >= 0) {
    numerator.MultiplyByPowerOfFive(power);
  } else {
    denominator.MultiplyByPowerOfFive(-power);
  }
  // Scale so that the quotient has 66 or 67 bits: two more than the significand, for the
  // rounding bit and one to spare.
  const std::int64_t shift = 66 - (numerator.BitLength() - denominator.BitLength());
  if (shift >= 0) {
    numerator.ShiftLeft(shift);
  } else {
    denominator.ShiftLeft(-shift);
  }
  std::int64_t binaryExponent = power - shift;

  // Long division, one quotient bit at a time from bit 66 down.
  denominator.ShiftLeft(66);
  std::uint64_t high = 0, low = 0;
  for (int bit = 66; bit >= 0; --bit) {
    if (Compare(numerator, denominator) >= 0) {
      numerator.Subtract(denominator);
      if (bit >= 64) {
        high |= 1ULL << (bit - 64);
      } else {
        low |= 1ULL << bit;
      }
    }
    denominator.ShiftRightOne();
  }
  return RoundToExtended(high, low, !numerator.IsZero(), binaryExponent);
}

}  // namespace zantrel
