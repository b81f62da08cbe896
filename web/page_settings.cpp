#include "page_settings.hpp"

#include <exception>

#include "first_seed.hpp"
#include "study_error.hpp"
#include "sweep_grid.hpp"
#include "text_fields.hpp"

namespace zantrel::web {

using namespace zantrel::studies;

ModelSettings PageSettings(const std::vector<SettingAssignment>& given) {
  std::vector<SettingAssignment> fixed;
  for (const auto& [name, value] : given) {
    // As the runner's --scenario and --rounds read them, so that the messages name the values.
    if (name == "scenario") {
      fixed.emplace_back(name, std::to_string(ParseScenario(value)));
    } else if (name == "rounds") {
      fixed.emplace_back(name, std::to_string(ParsePositive(value, "rounds")));
    } else {
      fixed.emplace_back(name, value);
    }
  }
  return SettingsOf(fixed);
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

std::string ManyRunsMessage(const std::string& runs, const std::string& firstSeed) {
  try {
    const int count = ParsePositive(runs, "runs");
    CheckSeedRange(ParseSeed(firstSeed, "seed"), count, "seed", "runs");
    return {};
  } catch (const std::exception& error) {
    return MessageText(error.what());
  }
}

}  // namespace zantrel::web
