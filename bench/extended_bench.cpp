// The extended-precision operations one by one: the x87's own against the integer
// implementation on unsigned __int128 and on 64-bit halves, over operands of the model's
// magnitudes. "Throughput" runs independent operations; "Chain" feeds each result into the next,
// as the column sums and the payoff updates do.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "extended.hpp"
#include "extended_portable.hpp"
#include "random.hpp"
#if defined(ZANTREL_X87_LONG_DOUBLE)
#include "extended_native.hpp"
#endif

namespace {

using namespace zantrel;

#if defined(ZANTREL_X87_LONG_DOUBLE)
struct Native {
  static double Add(double a, double b) { return extended_native::ExtendedAdd(a, b); }
  static double Subtract(double a, double b) { return extended_native::ExtendedSubtract(a, b); }
  static double Multiply(double a, double b) { return extended_native::ExtendedMultiply(a, b); }
  static double Divide(double a, double b) { return extended_native::ExtendedDivide(a, b); }
  static double MultiplyAdd(double s, double w, double v) {
    return extended_native::ExtendedMultiplyAdd(s, w, v);
  }
  static double Scale(double w) {
    static const extended_native::Extended discount = *extended_native::ParseExtended("0.95");
    return extended_native::ExtendedScale(w, discount);
  }
};
#endif

template <class W>
struct Portable {
  using A = extended_portable::Arithmetic<W>;
  static double Add(double a, double b) { return A::Add(a, b); }
  static double Subtract(double a, double b) { return A::Subtract(a, b); }
  static double Multiply(double a, double b) { return A::Multiply(a, b); }
  static double Divide(double a, double b) { return A::Divide(a, b); }
  static double MultiplyAdd(double s, double w, double v) { return A::MultiplyAdd(s, w, v); }
  static double Scale(double w) {
    static const ExtendedBits discount = extended_portable::ParseExtended("0.95")->Bits();
    return A::Scale(w, discount);
  }
};

constexpr int Size = 4096;

// Gifts, their multiples and sums, weights and payoffs: positive, from 2^-25 to 2^10, one in
// eight a multiple of a unit gift and one in sixteen zero.
struct Operands {
  std::vector<double> A, B, C;
  Operands() : A(Size), B(Size), C(Size) {
    Xoshiro256 random(1);
    auto next = [&random]() {
      const int kind = random.UniformInt(16);
      if (kind == 0) return 0.0;
      if (kind < 3) return (random.UniformInt(100) + 1) * 0.3125;
      const double significand = 1.0 + static_cast<double>(random.Next() >> 12) * 0x1p-52;
      return std::ldexp(significand, random.UniformInt(36) - 25);
    };
    for (int k = 0; k < Size; ++k) {
      A[k] = next();
      B[k] = next();
      C[k] = next();
      if (B[k] == 0.0) B[k] = 1.0;  // divisors
    }
  }
};
const Operands& Data() {
  static const Operands data;
  return data;
}

enum Op { Add, Subtract, Multiply, Divide, MultiplyAdd, Scale };

template <class I, Op op>
double Apply(double a, double b, double c) {
  if constexpr (op == Add) return I::Add(a, b);
  if constexpr (op == Subtract) return I::Subtract(a, b);
  if constexpr (op == Multiply) return I::Multiply(a, b);
  if constexpr (op == Divide) return I::Divide(a, b);
  if constexpr (op == MultiplyAdd) return I::MultiplyAdd(c, a, b);
  if constexpr (op == Scale) return I::Scale(a);
}

template <class I, Op op>
void BM_Throughput(benchmark::State& state) {
  const Operands& d = Data();
  for (auto _ : state) {
    std::uint64_t mix = 0;
    for (int k = 0; k < Size; ++k) {
      mix ^= std::bit_cast<std::uint64_t>(Apply<I, op>(d.A[k], d.B[k], d.C[k]));
    }
    benchmark::DoNotOptimize(mix);
  }
  state.SetItemsProcessed(state.iterations() * Size);
}

// Each result is the next first operand (the sum for the multiply-add); the divide chain and
// the scale chain shrink towards zero, so they restart from the operand every 64 steps.
template <class I, Op op>
void BM_Chain(benchmark::State& state) {
  const Operands& d = Data();
  for (auto _ : state) {
    double x = 1.0;
    for (int k = 0; k < Size; ++k) {
      if ((op == Divide || op == Scale) && (k & 63) == 0) x = d.A[k] + 1.0;
      x = op == MultiplyAdd ? Apply<I, op>(d.A[k], d.B[k], x) : Apply<I, op>(x, d.B[k], 0.0);
    }
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * Size);
}

#define ZANTREL_OPERATION_BENCHMARKS(I, name)                                      \
  BENCHMARK(BM_Throughput<I, Add>)->Name("Throughput/add/" name);                  \
  BENCHMARK(BM_Throughput<I, Subtract>)->Name("Throughput/subtract/" name);        \
  BENCHMARK(BM_Throughput<I, Multiply>)->Name("Throughput/multiply/" name);        \
  BENCHMARK(BM_Throughput<I, Divide>)->Name("Throughput/divide/" name);            \
  BENCHMARK(BM_Throughput<I, MultiplyAdd>)->Name("Throughput/multiply-add/" name); \
  BENCHMARK(BM_Throughput<I, Scale>)->Name("Throughput/scale/" name);              \
  BENCHMARK(BM_Chain<I, Add>)->Name("Chain/add/" name);                            \
  BENCHMARK(BM_Chain<I, Divide>)->Name("Chain/divide/" name);                      \
  BENCHMARK(BM_Chain<I, MultiplyAdd>)->Name("Chain/multiply-add/" name);           \
  BENCHMARK(BM_Chain<I, Scale>)->Name("Chain/scale/" name)

#if defined(ZANTREL_X87_LONG_DOUBLE)
ZANTREL_OPERATION_BENCHMARKS(Native, "native");
#endif
#if defined(ZANTREL_HAS_BUILTIN_UINT128)
ZANTREL_OPERATION_BENCHMARKS(Portable<BuiltinUint128>, "portable");
#endif
ZANTREL_OPERATION_BENCHMARKS(Portable<Uint128Halves>, "portable-halves");

}  // namespace
