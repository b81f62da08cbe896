#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "population.hpp"

namespace zantrel {

// What the window's command line asks for.
struct WindowOptions {
  bool Help = false;
  bool Version = false;
  std::optional<std::uint64_t> Seed;  // every "Start" uses it; the clock when absent
  int ScenarioIndex = DefaultScenarioIndex;
  int RoundLimitIndex = DefaultRoundLimitIndex;  // into RoundLimitChoices
};

// Bad input on the window's command line; main prints the message and exits with code 2.
class WindowOptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name: --seed U64, --scenario NAME|INDEX,
// --rounds 50|100|300|500, each at most once, as `--name value` or `--name=value`; and --help
// and --version. Throws WindowOptionsError naming the valid values.
WindowOptions ParseWindowOptions(const std::vector<std::string>& arguments);

// What --help prints.
std::string WindowUsage();

}  // namespace zantrel
