#pragma once

#include "model_settings.hpp"

namespace zantrel {

// The settings of a scenario 0..3 with the given round limit, all else at its default.
inline ModelSettings ScenarioSettings(int scenario, int roundLimit = 50) {
  ModelSettings settings;
  settings.Start.Scenario = scenario;
  settings.RoundLimit = roundLimit;
  return settings;
}

}  // namespace zantrel
