#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error_text.hpp"
#include "extended.hpp"
#include "stop_rules.hpp"
#include "strategy.hpp"

namespace zantrel {

// The item texts of the window's two choices, in the order of their indexes.
inline constexpr std::array<std::string_view, 4> ScenarioNames = {"C_Alt", "5% C_Alts", "C/I_Alt",
                                                                  "5% I_Alt"};
inline constexpr std::array<int, 4> RoundLimitChoices = {50, 100, 300, 500};
inline constexpr int DefaultScenarioIndex = 2;
inline constexpr int DefaultRoundLimitIndex = 0;

// How strategies spread at a round end: a rule of the table in update_rules/update_rules.hpp, by
// its place there. The first, truncation, is the model's own: the best `selection` copied over
// the worst.
struct UpdateRule {
  std::uint8_t Index = 0;
  friend bool operator==(const UpdateRule&, const UpdateRule&) = default;
};
// The rules' names, their values of `update`, in the table's order; what each does, in a
// sentence; the rule of a name.
std::span<const std::string_view> UpdateRuleNames();
std::span<const std::string_view> UpdateRuleDescriptions();
std::optional<UpdateRule> FindUpdateRule(std::string_view name);
// Whether an event of the rule moves at most one agent, so that a round of one event is a step
// of a birth-death chain (imitation moves every agent at once).
bool UpdateRuleHasSteps(UpdateRule rule);

// How a giver's eight recipients are drawn: a scheme of the table in sampling/sampling_schemes.hpp,
// by its place there. The first, thinning its candidates one random removal at a time from the
// run's one sequential source, is the model as designed.
struct Sampling {
  std::uint8_t Index = 0;
  friend bool operator==(const Sampling&, const Sampling&) = default;
};
// The schemes' names, their values of `sampling`, in the table's order; the scheme of a name; the
// most agents a scheme takes.
std::span<const std::string_view> SamplingNames();
std::optional<Sampling> FindSampling(std::string_view name);
int SamplingMaxAgents(Sampling sampling);
std::string_view SamplingLimit(Sampling sampling);  // why it takes no more, in a refusal's words

// Thinning costs a draw per candidate, so it takes at most this many agents.
inline constexpr int MaxThinningAgents = 10000;
// Private reputations keep every agent's view of every other agent, a byte each.
inline constexpr int MaxPrivateAgents = 10000;

// Looks up a scenario by its item text or its index written as a number.
std::optional<int> FindScenario(std::string_view nameOrIndex);

// The starting population: one of the four scenarios, or blocks of agents per strategy id,
// filled into the agents in ascending id order as the scenarios are.
struct StartPopulation {
  struct Block {
    int Id;
    int Count;
    friend bool operator==(const Block&, const Block&) = default;
  };
  int Scenario = DefaultScenarioIndex;  // -1 for an explicit population
  std::vector<Block> Blocks;            // the explicit population, ids ascending

  bool Explicit() const { return Scenario < 0; }
  // Agents in the population: 100 for a scenario, the sum of the counts otherwise.
  int Size() const;
  // The strategy ids in play: 25 when no id above 25 can occur, else 45.
  int ActiveStrategies() const;
  // "C/I_Alt", or "1:60,21:40" for an explicit population (blocks joined by `separator`).
  std::string Text(char separator = ',') const;
  friend bool operator==(const StartPopulation&, const StartPopulation&) = default;
};

// Every setting of the model and of a run: the scenario's starting population, the round limit
// and the constants of the dynamics. The defaults are the model as designed; any other value
// changes it. One value of this type describes a run completely, together with its seed.
struct ModelSettings {
  // Declared so that the settings are not an aggregate: a brace list of numbers must not quietly
  // fill the first few fields.
  ModelSettings() = default;

  int Agents = ScenarioAgentCount;
  int Iterations = 300;
  // The weight is multiplied by this after each iteration. Kept as its text too, so that it is
  // shown as it was given; runs compare by value.
  Extended Discount = ParseExtended("0.95").value();
  std::string DiscountText = "0.95";
  double Benefit = 2.0;                   // what a received gift is worth, per unit given
  int Selection = 5;                      // how many worst agents copy how many best
  std::optional<double> Mutation;         // chance per agent and round; unset: the start's default
  unsigned StopRules = DefaultStopRules;  // which optional stop rules apply
  StartPopulation Start;
  int RoundLimit = RoundLimitChoices[DefaultRoundLimitIndex];
  double Error = 0.0;  // chance that a single gift of a C_Alt or I_Alt giver fails
  UpdateRule Update;
  double Beta = 1.0;  // the selection strength of the pairwise comparison rule
  Sampling Draws;
  // Reputations: the chance that an agent observes another's giving of an iteration, and the
  // chance that a judgement an observer forms is the wrong one. At 1 and 0 every agent sees
  // every gift as it is, and reputations are public.
  double Observation = 1.0;
  double AssessmentError = 0.0;
  bool PrivateReputations() const { return Observation < 1.0 || AssessmentError > 0.0; }

  // The mutation chance in effect: the one set, or 0.015 in "C_Alt" and "C/I_Alt" and 0 in the
  // other scenarios and in explicit populations.
  double MutationRate() const;
  int ActiveStrategies() const { return Start.ActiveStrategies(); }

  // Sets the choices of the window: scenario index 0..3 and round-limit index 0..3. An index
  // outside 0..3 leaves that part as it was.
  void ApplyChoices(int scenarioIndex, int roundLimitIndex);

  friend bool operator==(const ModelSettings& a, const ModelSettings& b);
};

// Bad settings: the message names the setting and its valid range.
class SettingError : public std::invalid_argument {
 public:
  explicit SettingError(const std::string& message) : std::invalid_argument(NulEscaped(message)) {}
};

// The names `--set` takes, in the order they are shown.
inline constexpr std::array<std::string_view, 14> SettingNames = {
    "agents", "iterations", "discount", "benefit", "selection", "mutation",    "stop",
    "start",  "error",      "update",   "beta",    "sampling",  "observation", "assessment_error"};

// Sets one setting from its text. Throws SettingError for an unknown name or a value that is
// malformed or out of its range on its own; the ranges that depend on other settings are
// checked by ValidateSettings.
void SetSetting(ModelSettings& settings, std::string_view name, std::string_view value);

// What a setting takes, in the words its refusals use: "a whole number from 1 to 1000", "use
// thinning or direct". Throws SettingError for an unknown name.
std::string SettingRange(std::string_view name);

// Sets several settings, each given once, and checks the result with ValidateSettings. An
// explicit `start` without `agents` sets the number of agents to its size.
using SettingAssignment = std::pair<std::string, std::string>;
void SetSettings(ModelSettings& settings, const std::vector<SettingAssignment>& assignments);

// Checks the settings against each other: `selection` against `agents`, `agents` against the
// size of `start`, a scenario against 100 agents. Throws SettingError.
void ValidateSettings(const ModelSettings& settings);

// The text of a setting as SetSetting reads it back. For `stop` and `start`, whose values hold
// lists, `separator` joins the parts.
std::string SettingText(const ModelSettings& settings, std::string_view name, char separator = ',');

// The settings among SettingNames whose value differs from the default ("start" only when it is
// an explicit population), as name and text, in the order of SettingNames.
std::vector<std::pair<std::string, std::string>> NonDefaultSettings(const ModelSettings& settings,
                                                                    char separator = ',');

// The shortest decimal text that reads back as exactly `value`.
std::string DecimalText(double value);

}  // namespace zantrel
