#pragma once

#include <cstdint>
#include <string_view>

namespace zantrel {

// A seed from the operating system's entropy source. Runs started at the same moment, on one
// machine or many, get unrelated seeds, which a clock cannot promise. Throws std::runtime_error
// when the source cannot be read; its message ends with `remedy`, which tells the front end's
// user how to give a seed instead ("give one with --seed").
std::uint64_t SeedFromSystem(std::string_view remedy);

}  // namespace zantrel
