#pragma once

#include <cstdint>

namespace zantrel::cli {

// A seed from the operating system's entropy source. Runs started at the same moment, on one
// machine or many, get unrelated seeds, which a clock cannot promise. Throws std::runtime_error
// when the source cannot be read.
std::uint64_t SeedFromSystem();

}  // namespace zantrel::cli
