#include "page_settings.hpp"

#include <algorithm>
#include <exception>
#include <string_view>

#include "study_error.hpp"
#include "study_request.hpp"
#include "sweep_grid.hpp"
#include "text_fields.hpp"

namespace zantrel::web {

using namespace zantrel::studies;

ModelSettings PageSettings(const std::vector<SettingAssignment>& given) {
  std::vector<SettingAssignment> fixed;
  for (const auto& [name, value] : given) {
    // As the runner's --scenario and --rounds read them, so that the messages name the values.
    if (name == "scenario") {
      ParseScenario(value);
      fixed.emplace_back(name, value);
    } else if (name == "rounds") {
      fixed.emplace_back(name, std::to_string(ParsePositive(value, "rounds")));
    } else {
      fixed.emplace_back(name, value);
    }
  }
  ModelSettings settings;
  try {
    settings = SettingsOf(fixed);
  } catch (const std::exception& error) {
    // A scenario's 100 agents against a number of agents given: the message names the setting
    // given, not the start it was never given.
    const auto given = [&](std::string_view setting) {
      return std::find_if(fixed.begin(), fixed.end(),
                          [&](const auto& pair) { return pair.first == setting; });
    };
    const auto agents = given("agents");
    if (agents != fixed.end() && given("start") == fixed.end() &&
        std::string_view(error.what()).starts_with("setting start=")) {
      throw StudyError("setting agents=" + agents->second + ": a scenario starts " +
                       std::to_string(ScenarioAgentCount) +
                       " agents; give start=ID:COUNT,... adding up to " + agents->second +
                       " agents as well, or leave agents out");
    }
    throw;
  }
  // The page keeps a run's whole CSV, every agent's strategy and payoff of every round, in the
  // browser's memory, and runs on one worker: a population beyond this is the command line's.
  if (settings.Agents > MaxPageAgents) {
    throw StudyError("setting agents=" + std::to_string(settings.Agents) +
                     ": the page runs at most " + std::to_string(MaxPageAgents) +
                     " agents, as it keeps every agent of every round in the browser's "
                     "memory; run larger populations with zantrel-cli");
  }
  const std::string rounds = std::to_string(settings.RoundLimit);
  if (settings.RoundLimit > MaxPageRounds) {
    throw StudyError("setting rounds=" + rounds + ": the page runs at most " +
                     std::to_string(MaxPageRounds) +
                     " rounds, as it keeps every round of the run (its CSV rows and the whole-run "
                     "view) in the browser's memory; run longer runs with zantrel-cli");
  }
  const long long agentRounds = static_cast<long long>(settings.Agents) * settings.RoundLimit;
  if (agentRounds > MaxPageAgentRounds) {
    throw StudyError("setting rounds=" + rounds + " with " + std::to_string(settings.Agents) +
                     " agents: the page keeps every agent of every round in the browser's "
                     "memory, at most " +
                     std::to_string(MaxPageAgentRounds) + " agents times rounds (here " +
                     std::to_string(agentRounds) + "), so " + std::to_string(settings.Agents) +
                     " agents run at most " + std::to_string(MaxPageAgentRounds / settings.Agents) +
                     " rounds; run larger runs with zantrel-cli");
  }
  return settings;
}

std::string SettingsMessage(const std::vector<SettingAssignment>& given) {
  try {
    PageSettings(given);
    return {};
  } catch (const std::exception& error) {
    return MessageText(error.what());
  }
}

std::string SeedMessage(const std::string& seed) {
  try {
    ParseSeed(seed, "seed");
    return {};
  } catch (const std::exception& error) {
    return MessageText(error.what());
  }
}

StudyOptionNames PageStudyNames() {
  StudyOptionNames names;
  names.Runs = "runs";
  names.Seed = "seed";
  return names;
}

}  // namespace zantrel::web
