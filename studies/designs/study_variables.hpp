#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model_settings.hpp"

namespace zantrel::studies {

// The names a sweep can vary: every setting, and the scenario and round limit of the study.
// "scenario" is another name for "start", "rounds" the round limit.
bool IsVariableName(std::string_view name);

// What tells the points of a study apart: "scenario", "rounds" and every setting but "start"
// (which "scenario" names), in this order.
std::vector<std::string> StudyVariableNames();
// The value of one of them as a study CSV writes it, lists joined with '+'.
std::string VariableText(const ModelSettings& settings, std::string_view name);
// Those of them whose values differ between the points; the one place that decides which
// settings a sweep's tables and figures show as varied.
std::vector<std::string> DifferingSettings(const std::vector<const ModelSettings*>& points);

// The names a study can fix or vary, as a message lists them.
std::string VariableNamesText();
// "scenario" and "start" name one thing: "start".
std::string_view CanonicalName(std::string_view name);

// Applies name=value pairs, where "scenario" means "start" and "rounds" the round limit, to
// default settings, each name once, and checks the result. Throws StudyError.
ModelSettings SettingsOf(const std::vector<SettingAssignment>& assignments);

}  // namespace zantrel::studies
