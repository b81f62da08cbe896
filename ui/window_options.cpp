#include "window_options.hpp"

#include <charconv>
#include <limits>
#include <set>

namespace zantrel {

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::uint64_t ParseSeed(const std::string& text) {
  // Digits only: from_chars alone would take a sign.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc{} && ptr == end) return value;
  }
  throw WindowOptionsError("--seed must be a whole number from 0 to " +
                           std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not " +
                           Quoted(text));
}

int ParseScenario(const std::string& text) {
  if (const auto index = FindScenario(text)) return *index;
  std::string valid;
  for (std::size_t i = 0; i < ScenarioNames.size(); ++i) {
    valid += (i ? ", " : "") + Quoted(std::string(ScenarioNames[i]));
  }
  throw WindowOptionsError("unknown scenario " + Quoted(text) + ": use one of " + valid +
                           " or its index 0 to 3");
}

// The window offers only the items of its "Rounds" choice.
int ParseRoundLimitIndex(const std::string& text) {
  for (std::size_t i = 0; i < RoundLimitChoices.size(); ++i) {
    if (text == std::to_string(RoundLimitChoices[i])) return static_cast<int>(i);
  }
  throw WindowOptionsError(
      "--rounds must be one of 50, 100, 300 or 500 (the items of \"Rounds\"), "
      "not " +
      Quoted(text));
}

}  // namespace

WindowOptions ParseWindowOptions(const std::vector<std::string>& arguments) {
  WindowOptions options;
  std::set<std::string> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.Help = true;
      continue;
    }
    if (argument == "--version") {
      options.Version = true;
      continue;
    }
    const auto equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (name != "--seed" && name != "--scenario" && name != "--rounds") {
      throw WindowOptionsError("unknown argument " + Quoted(argument) +
                               ": use --seed, --scenario, --rounds, --help or --version");
    }
    if (!given.insert(name).second)
      throw WindowOptionsError(name + " is given twice: give it once");
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      throw WindowOptionsError(name + " needs a value");
    }
    // An option where the value should be: the value was left out.
    if (value.rfind("--", 0) == 0) {
      throw WindowOptionsError(name + " needs a value, not the option " + Quoted(value));
    }
    if (name == "--seed") {
      options.Seed = ParseSeed(value);
    } else if (name == "--scenario") {
      options.ScenarioIndex = ParseScenario(value);
    } else {
      options.RoundLimitIndex = ParseRoundLimitIndex(value);
    }
  }
  return options;
}

std::string WindowUsage() {
  return "Usage: zantrel [--seed U64] [--scenario NAME|INDEX] [--rounds N]\n"
         "\n"
         "Opens the window of Zantrel Simulation, the indirect giving game.\n"
         "\n"
         "Options:\n"
         "  --seed U64             every \"Start\" runs with this seed (unsigned 64-bit) instead\n"
         "                         of one from the clock, so each press repeats the same run\n"
         "  --scenario NAME|INDEX  selects \"Strategies\": \"C_Alt\", \"5% C_Alts\", \"C/I_Alt\"\n"
         "                         or \"5% I_Alt\", or the index 0..3; default \"C/I_Alt\"\n"
         "  --rounds N             selects \"Rounds\": 50, 100, 300 or 500; default 50\n"
         "  -h, --help             prints this help and exits\n"
         "  --version              prints the version and exits\n"
         "\n"
         "Every \"Start\" prints the seed of its run on stderr; the drawing surface's context\n"
         "menu copies it and saves the run's picture and CSV. zantrel-cli runs the same model\n"
         "without a window.\n";
}

}  // namespace zantrel
