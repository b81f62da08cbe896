#pragma once

#include <vector>

#include "model_settings.hpp"
#include "random.hpp"

namespace zantrel::reference {

// What a run shows at one hand-over point: once when it begins (round 0) and after every
// round's selection, mutation and recounts. Vectors keep the model's bounds: index 0 is unused
// and holds 0, so Strategy[a] is agent a and StrategyCount[s] is strategy id s.
struct Snapshot {
  int Round = 0;
  bool Finished = false;
  std::vector<int> Strategy;           // [1..N]
  std::vector<int> StrategyCount;      // [1..45]
  std::vector<int> PrevStrategyCount;  // [1..45]
  std::vector<int> GroupCount;         // [1..9]
  std::vector<double> Payoff;          // [1..N], the payoffs of the round just played
};

struct RunRecord {
  std::vector<Snapshot> Snapshots;
  int Rounds = 0;
  unsigned StopRules = 0;  // StopRule bits of every rule that held at the last round end
};

// Plays one whole run of the model as its rules read, one step after another, with a dense gift
// matrix and no shortcut of any kind. It is slow on purpose: it exists to be obviously right, so
// that the engine's fast paths can be checked against it. The settings must be valid.
// With `keepViews` the run keeps the observers' views even where the settings make reputations
// public, to show that they then change nothing.
RunRecord RunReferenceModel(const ModelSettings& settings, Xoshiro256& random,
                            bool keepViews = false);

}  // namespace zantrel::reference
