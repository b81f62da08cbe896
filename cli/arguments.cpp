#include "arguments.hpp"

#include <charconv>
#include <limits>

#include "population.hpp"

namespace zantrel::cli {

namespace {

template <class Number>
bool ParseWhole(const std::string& text, Number& value) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && ptr == end;
}

}  // namespace

int ParseScenario(const std::string& text) {
  if (const auto index = FindScenario(text)) return *index;
  std::string valid;
  for (std::size_t i = 0; i < ScenarioNames.size(); ++i) {
    valid += (i ? ", \"" : "\"") + std::string(ScenarioNames[i]) + "\"";
  }
  throw UsageError("unknown scenario \"" + text + "\": use one of " + valid +
                   " or its index 0 to 3");
}

int ParsePositive(const std::string& text, const std::string& what) {
  int value = 0;
  if (!ParseWhole(text, value) || value < 1) {
    throw UsageError(what + " must be a whole number from 1 to " +
                     std::to_string(std::numeric_limits<int>::max()) + ", not \"" + text + "\"");
  }
  return value;
}

std::uint64_t ParseSeed(const std::string& text) {
  std::uint64_t value = 0;
  if (!ParseWhole(text, value)) {
    throw UsageError("--seed must be a whole number from 0 to " +
                     std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not \"" + text +
                     "\"");
  }
  return value;
}

std::string ParseFileName(const std::string& text, const std::string& what) {
  if (text.empty())
    throw UsageError(what + " needs the name of a file to write, not an empty value");
  return text;
}

}  // namespace zantrel::cli
