// Prints a digest of the extended arithmetic's results over a fixed stream of operands, one line
// per operation, so that builds for different platforms and with either implementation can be
// compared by their output alone: extended_digest [TRIPLES]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extended.hpp"
#include "extended_cases.hpp"

namespace {

using namespace zantrel;
using extended_cases::ToBits;

// FNV-1a over 64-bit words.
class Digest {
 public:
  void Add(std::uint64_t word) {
    hash_ = (hash_ ^ word) * 0x100000001b3ULL;
    ++count_;
  }
  void Print(const char* name) const {
    std::printf("%-14s %12" PRIu64 " results  %016" PRIx64 "\n", name, count_, hash_);
  }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
  std::uint64_t count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t triples = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  std::printf("extended arithmetic: %s\n", ExtendedImplementation);

  Digest add, subtract, multiply, divide, multiplyAdd, scale, parse;
  extended_cases::OperandStream stream(1);
  const Extended discount = *ParseExtended("0.95");
  for (std::uint64_t k = 0; k < triples; ++k) {
    const extended_cases::Operands o = stream.Next();
    // NaN results from signalling NaNs depend on the x87's instruction order: left out.
    if (extended_cases::IsSignallingNaN(o.A) || extended_cases::IsSignallingNaN(o.B) ||
        extended_cases::IsSignallingNaN(o.C)) {
      continue;
    }
    add.Add(ToBits(ExtendedAdd(o.A, o.B)));
    subtract.Add(ToBits(ExtendedSubtract(o.A, o.B)));
    multiply.Add(ToBits(ExtendedMultiply(o.A, o.B)));
    divide.Add(ToBits(ExtendedDivide(o.A, o.B)));
    multiplyAdd.Add(ToBits(ExtendedMultiplyAdd(o.C, o.A, o.B)));
    scale.Add(ToBits(ExtendedScale(o.A, discount)));
  }
  for (std::uint64_t k = 0; k < triples / 100; ++k) {
    const std::string text = stream.Decimal();
    const ExtendedBits bits = ParseExtended(text)->Bits();
    parse.Add(bits.Significand ^ (static_cast<std::uint64_t>(bits.SignExponent) << 48));
    scale.Add(ToBits(ExtendedScale(1.0 + static_cast<double>(k), *ParseExtended(text))));
  }
  add.Print("add");
  subtract.Print("subtract");
  multiply.Print("multiply");
  divide.Print("divide");
  multiplyAdd.Print("multiply-add");
  scale.Print("scale");
  parse.Print("parse");
  return 0;
}
