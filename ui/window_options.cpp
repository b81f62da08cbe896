/*
 * Turns the window's command line into a WindowOptions in one pass from left to right. An option's
 * name is checked first, then its value is found, and a small parser for that option converts it.
 * Whatever is not given keeps the default from the struct. All refusals leave as
 * WindowOptionsError, the one type main catches, so nothing half-read reaches the window.
 */
#include "window_options.hpp"

#include <limits>
#include <set>

#include "study_error.hpp"
#include "text_fields.hpp"

namespace zantrel {

namespace {

// A value of the command line as a message quotes it, whole, its control bytes escaped.
std::string Quoted(const std::string& text) {
  return studies::Quoted(text, std::string::npos);
}

// The seed and the scenario are read as the command line reads them, with the same messages.
std::uint64_t ParseSeed(const std::string& text) {
  try {
    return studies::ParseSeed(text);
  } catch (const studies::StudyError& error) {
    // Rethrown under the window's own error type: main has no handler for StudyError, so letting
    // it through would end the program without the usage hint and exit code 2.
    throw WindowOptionsError(error.what());
  }
}

int ParseScenario(const std::string& text) {
  try {
    return studies::ParseScenario(text);
  } catch (const studies::StudyError& error) {
    throw WindowOptionsError(error.what());
  }
}

// The window offers only the items of its "Rounds" choice.
int ParseRoundLimitIndex(const std::string& text) {
  // The text must equal a choice's decimal form, so "050" and "+50" are refused. The result is the
  // position in RoundLimitChoices, not the number of rounds.
  for (std::size_t i = 0; i < RoundLimitChoices.size(); ++i) {
    if (text == std::to_string(RoundLimitChoices[i])) return static_cast<int>(i);
  }
  // The numbers in this message are typed by hand; a change to RoundLimitChoices has to be
  // repeated here and in WindowUsage.
  throw WindowOptionsError(
      "--rounds must be one of 50, 100, 300 or 500 (the items of \"Rounds\"), "
      "not " +
      Quoted(text));
}

}  // namespace

WindowOptions ParseWindowOptions(const std::vector<std::string>& arguments) {
  WindowOptions options;
  // Holds names without their values, so "--seed=1 --seed 2" counts as a repeat.
  std::set<std::string> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The scan goes on after a help or version request, so "--help --bogus" still throws instead
    // of printing the help.
    if (argument == "--help" || argument == "-h") {
      options.Help = true;
      continue;
    }
    if (argument == "--version") {
      options.Version = true;
      continue;
    }
    const auto equals = argument.find('=');
    // Without an equals sign, find gives npos and substr takes the whole argument. "--help=x"
    // yields the name "--help", which the next test refuses because help takes no value.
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
      // Advancing i consumes the value, so the loop does not read it as an argument of its own: in
      // "--seed 7 --rounds 100", i goes from 0 to 1 here and the loop resumes at 2.
      value = arguments[++i];
    } else {
      throw WindowOptionsError(name + " needs a value");
    }
    // An option where the value should be: the value was left out.
    if (value.rfind("--", 0) == 0) {
      // Applies to the joined form too, so "--seed=--rounds" is refused. A single dash passes,
      // leaving "-5" to the option's own parser.
      throw WindowOptionsError(name + " needs a value, not the option " + Quoted(value));
    }
    if (name == "--seed") {
      options.Seed = ParseSeed(value);
    } else if (name == "--scenario") {
      options.ScenarioIndex = ParseScenario(value);
    } else {
      // Just "--rounds" can arrive here, since the name test above let three names through; a new
      // option needs a branch as well as a place in that test.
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
