#pragma once

#include <string>
#include <vector>

#include "model_settings.hpp"
#include "study_request.hpp"

namespace zantrel::web {

// The settings that the page's address or its form give as name and value: "scenario" (item text
// or index), "rounds" and the names `zantrel-cli run --set` takes, with the runner's ranges and
// messages. Throws StudyError naming the valid values.
ModelSettings PageSettings(const std::vector<SettingAssignment>& given);

// The largest population the page runs (sampling=direct takes more on the command line), the
// longest run, and the most agents times rounds: the page keeps every agent of every round (the
// run's CSV) and every round's counts and measures (the whole-run view) in the browser's memory.
inline constexpr int MaxPageAgents = 100000;
inline constexpr int MaxPageRounds = 100000;
inline constexpr long long MaxPageAgentRounds = 100000000;

// The message for bad settings or a bad seed, empty when both are good.
std::string SettingsMessage(const std::vector<SettingAssignment>& given);
std::string SeedMessage(const std::string& seed);
// How the page's fields name the options of a study in its messages.
studies::StudyOptionNames PageStudyNames();

}  // namespace zantrel::web
