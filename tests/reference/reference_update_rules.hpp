#pragma once

#include <vector>

#include "model_settings.hpp"
#include "random.hpp"

namespace zantrel::reference {

// The round end's update rule of the settings, as the documentation states it, on the agents'
// strategies [1..N] from their round payoffs [1..N].
void ApplyUpdateRule(const ModelSettings& settings, Xoshiro256& random,
                     const std::vector<double>& payoff, std::vector<int>& agentStrategy);

}  // namespace zantrel::reference
