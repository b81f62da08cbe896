/*
 * Declares the model options on a command and turns what was typed into setting assignments.
 * AddModelOptions binds the options to a ModelArguments, which must therefore outlive the parse;
 * afterwards FixedSettings reads it, passing each --set text through ParseAssignment.
 * RefuseRepeatedOptions also needs a parsed command, because it looks at how often each option was
 * given. Bad input ends in a UsageError.
 */
#include "command_line.hpp"

#include "text_fields.hpp"

namespace zantrel::cli {

CLI::Validator NotAnOption(const std::string& typeName) {
  const bool file = typeName == "FILE";
  // The lambda captures copies because the option keeps the validator after this function returns.
  // An empty result accepts the value, any other text is the error.
  return CLI::Validator(
      [typeName, file](std::string& value) -> std::string {
        // Matches at position 0 only, so "-1" passes, while "--agents" given for a FILE is refused
        // with the hint ./--agents.
        if (value.rfind("--", 0) != 0) return {};
        return "expected " + typeName + " but got the option \"" + value + "\"" +
               (file ? "; for a file of that name write ./" + value : std::string());
      },
      "", "not an option");
}

void AddModelOptions(CLI::App& command, ModelArguments& arguments) {
  AddValue(command, "--scenario", arguments.Scenario, "NAME|INDEX",
           "Starting scenario: \"C_Alt\", \"5% C_Alts\", \"C/I_Alt\", \"5% I_Alt\" "
           "or the index 0..3")
      ->capture_default_str();
  AddValue(command, "--rounds", arguments.Rounds, "N", "Round limit, a whole number from 1")
      ->capture_default_str();
  // Not declared through AddValue, whose TakeLast policy would drop all but the last --set.
  command
      .add_option("--set", arguments.Set,
                  "A setting of the model, repeatable: agents, iterations, discount, benefit, "
                  "selection, mutation, stop, start, error, update, beta, sampling, observation or "
                  "assessment_error (see the README's Experiments)")
      ->type_name("NAME=VALUE")
      ->check(NotAnOption("NAME=VALUE"))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command.footer(UpdateRulesHelp());
}

SettingAssignment ParseAssignment(const std::string& text, const char* option) {
  // Splits at the first '=', so "beta=0.1" gives "beta" and "0.1", and a later '=' stays in the
  // value. Without an '=' the name is empty and the text is refused; an empty value passes here.
  const auto equals = text.find('=');
  const std::string name = text.substr(0, equals == std::string::npos ? 0 : equals);
  if (equals == std::string::npos || name.empty()) {
    throw UsageError(std::string(option) + " \"" + text + "\": write NAME=VALUE");
  }
  if (!IsVariableName(name)) {
    std::string names;
    for (const std::string_view known : SettingNames) {
      names += (names.empty() ? "" : ", ") + std::string(known);
    }
    throw UsageError(std::string(option) + ": unknown setting \"" + name + "\": use one of " +
                     names);
  }
  return {name, text.substr(equals + 1)};
}

std::vector<SettingAssignment> FixedSettings(const CLI::App& command,
                                             const ModelArguments& arguments) {
  // An option that was not given adds no entry, so its default text never looks like a choice of
  // the user.
  std::vector<SettingAssignment> fixed;
  // Checked here first, so that a message names the option as it was given.
  if (command.count("--scenario") > 0) {
    fixed.emplace_back("scenario", std::to_string(ParseScenario(arguments.Scenario)));
  }
  if (command.count("--rounds") > 0) {
    fixed.emplace_back("rounds", std::to_string(ParsePositive(arguments.Rounds, "--rounds")));
  }
  for (const std::string& text : arguments.Set) {
    fixed.push_back(ParseAssignment(text, "--set"));
    // --scenario is kept by its number; a clash names it as the user gave it.
    const auto& [name, value] = fixed.back();
    if (command.count("--scenario") > 0 && (name == "start" || name == "scenario")) {
      throw UsageError(name + " is given twice (--scenario " + arguments.Scenario + " and " + name +
                       "=" + value + "): give it once");
    }
  }
  return fixed;
}

void RefuseRepeatedOptions(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    // A list such as --set expects more than one value and is passed over; "--rounds 5 --rounds 9"
    // has a maximum of 1 and a count of 2, so it is refused.
    if (option->get_expected_max() <= 1 && option->count() > 1) {
      throw UsageError(option->get_name() + " is given " + std::to_string(option->count()) +
                       " times: give it once");
    }
  }
}

#ifndef ZANTREL_CLI_PNG
[[noreturn]] void PlotNotAvailable(const std::string& what) {
  throw UsageError(what +
                   " is not available: this zantrel-cli was built without the drawing code "
                   "(ZANTREL_BUILD_UI=OFF)");
}
#endif

}  // namespace zantrel::cli
