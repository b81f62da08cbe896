/*
 * Maps the names a study uses to the settings of the model, in both directions: SettingsOf turns
 * name=value pairs into checked settings, and VariableText writes a setting back as text. The
 * scenario and the round limit get their own branches, and the other names go on to the model's
 * own functions. CanonicalName is what makes "scenario" and "start" clash as one setting, so
 * comparisons of names have to go through it.
 */
#include "study_variables.hpp"

#include <algorithm>

#include "study_error.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

int ParseRoundLimit(const std::string& value) {
  return ParsePositive(value, "rounds");
}

}  // namespace

std::string VariableNamesText() {
  std::string names = "scenario, rounds";
  for (const std::string_view name : SettingNames) names += ", " + std::string(name);
  return names;
}

std::string_view CanonicalName(std::string_view name) {
  return name == "scenario" ? "start" : name;
}

std::vector<std::string> StudyVariableNames() {
  std::vector<std::string> names = {"scenario", "rounds"};
  for (const std::string_view name : SettingNames) {
    if (name != "start") names.emplace_back(name);
  }
  return names;
}

std::string VariableText(const ModelSettings& settings, std::string_view name) {
  if (name == "scenario") return settings.Start.Text('+');
  if (name == "rounds") return std::to_string(settings.RoundLimit);
  return SettingText(settings, name, '+');
}

std::vector<std::string> DifferingSettings(const std::vector<const ModelSettings*>& points) {
  std::vector<std::string> differing;
  for (const std::string& name : StudyVariableNames()) {
    // Comparing with the first point is enough: if all texts equal its text, they equal each
    // other. With no points the inner loop does not run, so front() is not reached and the result
    // is empty.
    for (const ModelSettings* point : points) {
      if (VariableText(*point, name) != VariableText(*points.front(), name)) {
        differing.push_back(name);
        break;
      }
    }
  }
  return differing;
}

bool IsVariableName(std::string_view name) {
  return name == "scenario" || name == "rounds" ||
         std::find(SettingNames.begin(), SettingNames.end(), name) != SettingNames.end();
}

ModelSettings SettingsOf(const std::vector<SettingAssignment>& assignments) {
  ModelSettings settings;
  std::vector<SettingAssignment> model;
  for (std::size_t k = 0; k < assignments.size(); ++k) {
    const auto& [name, value] = assignments[k];
    // Looks back over the earlier pairs by canonical name, so scenario=... followed by start=...
    // is refused as well as a plain repeat.
    for (std::size_t j = 0; j < k; ++j) {
      if (CanonicalName(assignments[j].first) == CanonicalName(name)) {
        throw StudyError(name + " is given twice (" + assignments[j].first + "=" +
                         assignments[j].second + " and " + name + "=" + value + "): give it once");
      }
    }
    if (name == "rounds") {
      settings.RoundLimit = ParseRoundLimit(value);
    } else {
      // The model's settings are collected and applied together after the loop, under the names it
      // knows; the round limit is written directly into the settings.
      model.emplace_back(std::string(CanonicalName(name)), value);
    }
  }
  try {
    SetSettings(settings, model);
  } catch (const SettingError& error) {
    throw StudyError(error.what());
  }
  return settings;
}

}  // namespace zantrel::studies
