/*
 * Turns name=value texts into a ModelSettings, checks them, and writes settings back as text.
 * SetSettings takes a list of assignments, hands each to SetSetting, which parses and bounds one
 * value alone, and then calls ValidateSettings for the rules that tie settings together. Decimals
 * go through ReadExactDecimal first, so that bounds are judged on the digits typed and not on a
 * rounded number. What is refused leaves as a SettingError naming the setting. SettingText and
 * NonDefaultSettings go the other way, in forms that SetSetting can read.
 */
#include "model_settings.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "number_text.hpp"
#include "shortest_decimal.hpp"

namespace zantrel {

namespace {

constexpr int MinAgents = 9;  // the opening draw needs eight others
constexpr int MaxIterations = 100000;
constexpr int MaxBenefit = 100;
constexpr std::size_t MaxDiscountText = 6000;
constexpr double ScenarioMutation = 0.015;
constexpr int MaxBeta = 1000000;

// The double nearest to plain decimal text. libc++ 13 (WebAssembly builds) has no from_chars
// for floating point; the C library's strtod, which rounds correctly too, stands in there.
double NearestDouble(const std::string& plain) {
  double value = 0.0;
#if defined(__cpp_lib_to_chars)
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Out of range, from_chars leaves the value alone: the nearest double of a number above the
  // largest is infinity, of one below the smallest 0 (as strtod gives).
  if (error == std::errc::result_out_of_range) {
    // Normalised text begins with '0' only below 1, so its first character tells too large from
    // too small: "1" and 400 zeros gives infinity, "0." with 400 zeros before its first digit
    // gives 0.
    value = plain.front() != '0' ? std::numeric_limits<double>::infinity() : 0.0;
  }
#else
  value = std::strtod(plain.c_str(), nullptr);
#endif
  return value;
}

// The plain decimal text of a number that ParseExtended accepts, without an exponent and
// without leading or trailing zeros ("0.80" and "8e-1" give "0.8", ".5" gives "0.5"), so
// that equal decimals are written alike.
std::string NormalizeDecimal(std::string_view text) {
  std::string digits;
  int pointAt = -1;  // digits before the point
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      pointAt = static_cast<int>(digits.size());
    } else {
      digits += text[i];
    }
  }
  if (pointAt < 0) pointAt = static_cast<int>(digits.size());
  if (i < text.size()) {
    // Read saturating: an exponent of any length moves the point at most this far, which is
    // past every value that can be held, so none wraps around into another number.
    constexpr long ExponentLimit = 100000;
    const bool negative = text[i + 1] == '-';
    long exponent = 0;
    for (std::size_t k = i + 1 + (text[i + 1] == '+' || negative); k < text.size(); ++k) {
      exponent = std::min(exponent * 10 + (text[k] - '0'), ExponentLimit);
    }
    // The count may become negative or pass the end of the digits; the missing zeros are filled in
    // below. "0.05e-1" has digits 005 and the point at 0; without the two leading zeros it is at
    // -2, which gives "0.005".
    pointAt += static_cast<int>(negative ? -exponent : exponent);
  }
  // Strip leading zeros, moving the point with them.
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  pointAt -= static_cast<int>(lead);
  // Only zeros behind the point go. In "100" the point stands at 3 and the zeros carry the value,
  // so they stay; "1.50" loses its zero and becomes "1.5".
  while (!digits.empty() && digits.back() == '0' &&
         static_cast<int>(digits.size()) > std::max(pointAt, 0)) {
    digits.pop_back();
  }
  // Zero in whatever spelling has lost its digits by now. The single text "0" is what the callers
  // compare with to tell a true zero from a value that merely rounds to it.
  if (digits.empty()) return "0";
  std::string result;
  if (pointAt <= 0) {
    result = "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
  } else if (pointAt >= static_cast<int>(digits.size())) {
    result = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    result = digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
             digits.substr(static_cast<std::size_t>(pointAt));
  }
  return result;
}

// Whether the exact value lies in low..high, whole-number bounds from 0 up. Decided on the
// digits, so that a value that rounds onto a bound (1.00000000000000000001 onto 1) is still
// above it.
bool WithinBounds(const ExactDecimal& decimal, int low, int high) {
  if (decimal.Negative) return false;
  const std::string_view plain = decimal.Plain;
  const std::string_view whole = plain.substr(0, plain.find('.'));
  const bool fraction = whole.size() < plain.size();
  const std::string highText = std::to_string(high);
  const int aboveHigh = whole.size() != highText.size() ? (whole.size() > highText.size() ? 1 : -1)
                                                        : whole.compare(highText);
  // With high 100, "100" equals the bound and passes, "100.5" has the same whole part but a
  // fraction and is refused, and "99.5" is shorter and so below.
  if (aboveHigh > 0 || (aboveHigh == 0 && fraction)) return false;
  // A fraction only adds to the whole part, so comparing the whole part with low is enough. The
  // conversion cannot overflow, since by here the whole part is no longer than high's own text.
  return low <= 0 || std::stoll(std::string(whole)) >= low;
}

// Does not return, so callers may use a parsed value right after the test that calls this. The
// message reads like "setting agents=5: a whole number from 9 to ...".
[[noreturn]] void Refuse(std::string_view name, std::string_view value, const std::string& range) {
  throw SettingError("setting " + std::string(name) + "=" + std::string(value) + ": " + range);
}

int WholeSetting(std::string_view name, std::string_view value, int low, int high,
                 const std::string& range) {
  // Read as long long and narrowed only once it is known to lie between two int bounds, so a
  // number too large for int is refused and does not wrap.
  const auto number = ParseDigits<long long>(value);
  if (!number || *number < low || *number > high) Refuse(name, value, range);
  return static_cast<int>(*number);
}

[[noreturn]] void RefuseRoundingToZero(std::string_view name, std::string_view value,
                                       std::string_view precision) {
  Refuse(name, value,
         "a nonzero value so small becomes 0 in " + std::string(precision) +
             " precision: give 0 or a larger value");
}

// A decimal setting whose exact value lies in low..high, read as the nearest double: a value
// is what it was given as, or refused, never another one. -0 is 0.
double DecimalSetting(std::string_view name, std::string_view value, int low, int high,
                      const std::string& range) {
  const auto decimal = ReadExactDecimal(value);
  if (!decimal || !WithinBounds(*decimal, low, high)) Refuse(name, value, range);
  // Only the magnitude is converted: WithinBounds has refused negative values, and -0 carries no
  // sign.
  const double number = NearestDouble(decimal->Plain);
  // 1e-400 lies within 0..1 by its digits, yet its nearest double is 0. Taking it would silently
  // switch off what the user asked to be merely rare.
  if (number == 0.0 && decimal->Plain != "0") RefuseRoundingToZero(name, value, "double");
  return number;
}

// Parts of a list value: joined by ',' as typed, or by '+' where a comma cannot stand (in a
// list of varied values, in a CSV field).
std::vector<std::string_view> ListParts(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto separator = text.find_first_of(",+");
    parts.push_back(text.substr(0, separator));
    if (separator == std::string_view::npos) return parts;
    text.remove_prefix(separator + 1);
  }
}

const std::string StopRange =
    "use any of steady, uniform-group, uniform-gift and uniform-strategy, each once, joined by ',' "
    "(or '+'), or "
    "none; the round limit always applies";

// A rule's position in StopRuleNames is the number of its bit. A name whose bit is not in
// OptionalStopRules leaves bit at 0, just like an unknown name, and both are refused; so is a rule
// whose bit is already set.
unsigned ParseStopSetting(std::string_view value) {
  if (value == "none") return 0;
  unsigned rules = 0;
  for (const std::string_view part : ListParts(value)) {
    unsigned bit = 0;
    for (unsigned k = 0; k < std::size(StopRuleNames); ++k) {
      if (StopRuleNames[k] == part && ((1u << k) & OptionalStopRules)) bit = 1u << k;
    }
    if (bit == 0 || (rules & bit)) Refuse("stop", value, StopRange);
    rules |= bit;
  }
  return rules;
}

std::string StartRange() {
  std::string names;
  for (std::size_t i = 0; i < ScenarioNames.size(); ++i) {
    names += (i ? ", \"" : "\"") + std::string(ScenarioNames[i]) + "\"";
  }
  return "use a scenario (" + names +
         " or its index 0 to 3) or a population ID:COUNT,ID:COUNT,... with strategy ids 1..45 "
         "in ascending order and counts of at least 1";
}

StartPopulation ParseStartSetting(std::string_view value) {
  StartPopulation start;
  // Scenarios are tried first, so a bare "2" is scenario index 2; a population part is told by its
  // colon.
  if (const auto scenario = FindScenario(value)) {
    start.Scenario = *scenario;
    return start;
  }
  // Blocks are meaningful only with this -1; otherwise Scenario indexes ScenarioNames.
  start.Scenario = -1;
  long long total = 0;
  for (const std::string_view part : ListParts(value)) {
    const auto colon = part.find(':');
    if (colon == std::string_view::npos) Refuse("start", value, StartRange());
    const auto id = ParseDigits<int>(part.substr(0, colon));
    const auto count = ParseDigits<int>(part.substr(colon + 1));
    // Ids must rise strictly, which rules out an id given twice and leaves the highest id in the
    // last block, where ActiveStrategies looks for it.
    if (!id || *id < 1 || *id > StrategyTotal || !count || *count < 1 ||
        (!start.Blocks.empty() && *id <= start.Blocks.back().Id)) {
      Refuse("start", value, StartRange());
    }
    // Added up in long long and checked at every part, before the block is stored. The int sum in
    // StartPopulation::Size therefore cannot overflow for a population read here.
    total += *count;
    if (total > MaxAgents) {
      Refuse("start", value,
             "the population holds more than " + std::to_string(MaxAgents) +
                 " agents; agents ranges from " + std::to_string(MinAgents) + " to " +
                 std::to_string(MaxAgents));
    }
    start.Blocks.push_back({*id, *count});
  }
  return start;
}

Sampling ParseSamplingSetting(std::string_view value) {
  if (const auto sampling = FindSampling(value)) return *sampling;
  Refuse("sampling", value, SettingRange("sampling"));
}

// The scheme that takes the most agents, named where fewer are refused.
Sampling LargestSampling() {
  Sampling largest;
  for (std::size_t k = 0; k < SamplingNames().size(); ++k) {
    const Sampling sampling{static_cast<std::uint8_t>(k)};
    if (SamplingMaxAgents(sampling) > SamplingMaxAgents(largest)) largest = sampling;
  }
  return largest;
}

UpdateRule ParseUpdateSetting(std::string_view value) {
  if (const auto rule = FindUpdateRule(value)) return *rule;
  Refuse("update", value, SettingRange("update"));
}

// "a, b or c".
std::string NamesInWords(std::span<const std::string_view> names) {
  std::string words;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The test for the first name comes before the one for the last, so a single name stands alone
    // without an "or"; two names give "a or b".
    words += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + std::string(names[k]);
  }
  return words;
}

[[noreturn]] void RefuseUnknownSetting(std::string_view name) {
  std::string names;
  for (const std::string_view known : SettingNames) {
    names += (names.empty() ? "" : ", ") + std::string(known);
  }
  throw SettingError("unknown setting \"" + std::string(name) + "\": use one of " + names);
}

std::string RangeOfAgents() {
  const Sampling largest = LargestSampling();
  return "a whole number from " + std::to_string(MinAgents) + " to " +
         std::to_string(SamplingMaxAgents(Sampling{})) + ", or to " +
         std::to_string(SamplingMaxAgents(largest)) +
         " with sampling=" + std::string(SamplingNames()[largest.Index]);
}

}  // namespace

// The minus is taken off here and the form checked on the rest, so Plain never has a sign. A zero
// drops its sign, which lets "-0" pass WithinBounds as 0.
std::optional<ExactDecimal> ReadExactDecimal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view magnitude = negative ? text.substr(1) : text;
  if (!ParseExtended(magnitude)) return std::nullopt;  // checks the form
  ExactDecimal decimal;
  decimal.Plain = NormalizeDecimal(magnitude);
  decimal.Negative = negative && decimal.Plain != "0";
  return decimal;
}

// More lenient than DecimalSetting: it has no bounds, and a nonzero value too small for a double
// comes back as a zero instead of being refused.
std::optional<double> ParseDecimal(std::string_view text) {
  const auto decimal = ReadExactDecimal(text);
  if (!decimal) return std::nullopt;
  const double value = NearestDouble(decimal->Plain);
  return decimal->Negative ? -value : value;
}

// The whole name has to match exactly; only then is the text tried as an index.
std::optional<int> FindScenario(std::string_view nameOrIndex) {
  for (int i = 0; i < static_cast<int>(ScenarioNames.size()); ++i) {
    if (ScenarioNames[i] == nameOrIndex) return i;
  }
  const auto index = ParseDigits<int>(nameOrIndex);
  if (index && *index < static_cast<int>(ScenarioNames.size())) return *index;
  return std::nullopt;
}

int StartPopulation::Size() const {
  if (!Explicit()) return ScenarioAgentCount;
  int size = 0;
  for (const Block& block : Blocks) size += block.Count;
  return size;
}

// The population counts as using the first 25 strategies or all 45, nothing between: "3:50,26:50"
// gives 45 because its last id is above 25. Looking at the last block alone depends on the
// ascending order that ParseStartSetting enforces.
int StartPopulation::ActiveStrategies() const {
  if (!Explicit()) return Scenario == 0 || Scenario == 1 ? 25 : 45;
  return !Blocks.empty() && Blocks.back().Id > 25 ? 45 : 25;
}

std::string StartPopulation::Text(char separator) const {
  if (!Explicit()) return std::string(ScenarioNames[Scenario]);
  std::string text;
  for (const Block& block : Blocks) {
    if (!text.empty()) text += separator;
    text += std::to_string(block.Id) + ':' + std::to_string(block.Count);
  }
  return text;
}

// Mutation is optional so that a chance given as 0 differs from none given: under scenario 0 or 2
// the first means 0 and the second 0.015. Other starts without a given chance have none.
double ModelSettings::MutationRate() const {
  if (Mutation) return *Mutation;
  return !Start.Explicit() && (Start.Scenario == 0 || Start.Scenario == 2) ? ScenarioMutation : 0.0;
}

// An index outside its list leaves that setting as it was. Agents is not touched, though
// ValidateSettings accepts a scenario only with ScenarioAgentCount agents.
void ModelSettings::ApplyChoices(int scenarioIndex, int roundLimitIndex) {
  if (roundLimitIndex >= 0 && roundLimitIndex < static_cast<int>(RoundLimitChoices.size())) {
    RoundLimit = RoundLimitChoices[roundLimitIndex];
  }
  if (scenarioIndex >= 0 && scenarioIndex < static_cast<int>(ScenarioNames.size())) {
    // Starts from a fresh value so that no blocks of an earlier population stay behind the
    // scenario.
    Start = StartPopulation{};
    Start.Scenario = scenarioIndex;
  }
}

// Mutation is compared by the chance in effect: leaving it out under scenario 0 equals giving
// 0.015.
bool operator==(const ModelSettings& a, const ModelSettings& b) {
  // The discount compares by value: "0.8" and "0.80" are the same setting.
  return a.Agents == b.Agents && a.Iterations == b.Iterations && a.Discount == b.Discount &&
         a.Benefit == b.Benefit && a.Selection == b.Selection &&
         a.MutationRate() == b.MutationRate() && a.StopRules == b.StopRules && a.Start == b.Start &&
         a.RoundLimit == b.RoundLimit && a.Error == b.Error && a.Update == b.Update &&
         a.Beta == b.Beta && a.Draws == b.Draws && a.Observation == b.Observation &&
         a.AssessmentError == b.AssessmentError;
}

// Checks a value only against limits that hold whatever the other settings are, because those may
// still change: selection may reach MaxAgents / 2 here and is held to half the actual agents in
// ValidateSettings. A refused value throws before anything is assigned, so the setting keeps its
// old value.
void SetSetting(ModelSettings& settings, std::string_view name, std::string_view value) {
  if (value.empty()) throw SettingError("setting " + std::string(name) + " has an empty value");
  if (name == "agents") {
    settings.Agents = WholeSetting(name, value, MinAgents, MaxAgents, SettingRange(name));
  } else if (name == "iterations") {
    settings.Iterations = WholeSetting(name, value, 1, MaxIterations, SettingRange(name));
  } else if (name == "discount") {
    // Does not use DecimalSetting, since the discount is held as Extended and can be smaller than
    // a double allows.
    const auto decimal = ReadExactDecimal(value);
    if (!decimal || !WithinBounds(*decimal, 0, 1)) {
      Refuse(name, value, SettingRange(name));
    }
    // Parsed from the normalised text that is also stored, so DiscountText and Discount describe
    // the same number and reading the text back gives the same discount.
    const Extended discount = ParseExtended(decimal->Plain).value();
    if (discount == 0 && decimal->Plain != "0") RefuseRoundingToZero(name, value, "extended");
    // The discount is written as given, in rows too: a text so long that no row could be read
    // back is refused (the smallest discount held needs some 4,950 digits).
    if (decimal->Plain.size() > MaxDiscountText) {
      Refuse(name, value,
             "a decimal number d with 0 <= d <= 1 of at most " + std::to_string(MaxDiscountText) +
                 " characters without an exponent");
    }
    settings.Discount = discount;
    settings.DiscountText = decimal->Plain;
  } else if (name == "benefit") {
    settings.Benefit = DecimalSetting(name, value, 0, MaxBenefit, SettingRange(name));
  } else if (name == "selection") {
    settings.Selection = WholeSetting(name, value, 1, MaxAgents / 2, SettingRange(name));
  } else if (name == "mutation") {
    settings.Mutation = DecimalSetting(name, value, 0, 1, SettingRange(name));
  } else if (name == "stop") {
    settings.StopRules = ParseStopSetting(value);
  } else if (name == "start") {
    settings.Start = ParseStartSetting(value);
  } else if (name == "error") {
    settings.Error = DecimalSetting(name, value, 0.0, 1.0, SettingRange(name));
  } else if (name == "update") {
    settings.Update = ParseUpdateSetting(value);
  } else if (name == "beta") {
    settings.Beta = DecimalSetting(name, value, 0, MaxBeta, SettingRange(name));
  } else if (name == "sampling") {
    settings.Draws = ParseSamplingSetting(value);
  } else if (name == "observation") {
    settings.Observation = DecimalSetting(name, value, 0, 1, SettingRange(name));
  } else if (name == "assessment_error") {
    settings.AssessmentError = DecimalSetting(name, value, 0, 1, SettingRange(name));
  } else {
    RefuseUnknownSetting(name);
  }
}

// These texts are shown to the user when a value is refused. Some limits are written out in them,
// such as benefit's 100, and must be changed along with their constants.
std::string SettingRange(std::string_view name) {
  if (name == "agents") return RangeOfAgents();
  if (name == "iterations") return "a whole number from 1 to " + std::to_string(MaxIterations);
  if (name == "discount") return "a decimal number d with 0 <= d <= 1";
  if (name == "benefit") return "a decimal number b with 0 <= b <= 100";
  if (name == "selection")
    return "a whole number from 1 to half the number of agents (rounded down)";
  if (name == "mutation") return "a decimal number m with 0 <= m <= 1";
  if (name == "stop") return StopRange;
  if (name == "start") return StartRange();
  if (name == "error") return "a decimal number e with 0 <= e <= 1";
  if (name == "update") return "use " + NamesInWords(UpdateRuleNames());
  if (name == "beta") return "a decimal number beta with 0 <= beta <= " + std::to_string(MaxBeta);
  if (name == "sampling") return "use " + NamesInWords(SamplingNames());
  if (name == "observation") return "a decimal number q with 0 <= q <= 1";
  if (name == "assessment_error") return "a decimal number e with 0 <= e <= 1";
  RefuseUnknownSetting(name);
}

// Combinations are checked only after the last assignment, so the order of the list does not
// matter. If one is refused, those before it have already been stored in settings; a caller that
// needs the old values must keep a copy.
void SetSettings(ModelSettings& settings, const std::vector<SettingAssignment>& assignments) {
  bool agentsGiven = false;
  for (std::size_t k = 0; k < assignments.size(); ++k) {
    const auto& [name, value] = assignments[k];
    for (std::size_t j = 0; j < k; ++j) {
      if (assignments[j].first == name) {
        throw SettingError("setting " + name + " is given twice (" + name + "=" +
                           assignments[j].second + " and " + name + "=" + value +
                           "): give it once");
      }
    }
    SetSetting(settings, name, value);
    agentsGiven = agentsGiven || name == "agents";
  }
  // A population fixes its own size: "start=1:50,2:50" alone sets Agents to 100. With agents given
  // as well, nothing is adjusted and ValidateSettings refuses a mismatch.
  if (!agentsGiven && settings.Start.Explicit()) settings.Agents = settings.Start.Size();
  ValidateSettings(settings);
}

// The range of agents comes first because later checks build on it: with at least 9 agents, half
// of them is at least 4, so the range offered for selection is never empty.
void ValidateSettings(const ModelSettings& settings) {
  const int agents = settings.Agents;
  if (agents < MinAgents || agents > MaxAgents) {
    Refuse("agents", std::to_string(agents), RangeOfAgents());
  }
  // The general range allows as many agents as the largest scheme needs, so the chosen scheme's
  // own cap is tested separately and the message names the scheme that takes more.
  if (agents > SamplingMaxAgents(settings.Draws)) {
    const Sampling largest = LargestSampling();
    Refuse("agents", std::to_string(agents),
           "sampling=" + std::string(SamplingNames()[settings.Draws.Index]) + " takes at most " +
               std::to_string(SamplingMaxAgents(settings.Draws)) + " agents, " +
               std::string(SamplingLimit(settings.Draws)) +
               "; set sampling=" + std::string(SamplingNames()[largest.Index]) + " for up to " +
               std::to_string(SamplingMaxAgents(largest)));
  }
  if (settings.PrivateReputations() && agents > MaxPrivateAgents) {
    Refuse("agents", std::to_string(agents),
           "private reputations (observation below 1 or assessment_error above 0) keep every "
           "agent's view of every other, N x N, and take at most " +
               std::to_string(MaxPrivateAgents) + " agents");
  }
  if (settings.Selection < 1 || settings.Selection > agents / 2) {
    Refuse("selection", std::to_string(settings.Selection),
           "a whole number from 1 to " + std::to_string(agents / 2) +
               " (half of agents=" + std::to_string(agents) + ", rounded down)");
  }
  const StartPopulation& start = settings.Start;
  if (!start.Explicit() && agents != ScenarioAgentCount) {
    throw SettingError("setting start=" + start.Text() + ": a scenario starts " +
                       std::to_string(ScenarioAgentCount) +
                       " agents, not agents=" + std::to_string(agents) +
                       "; give an explicit population ID:COUNT,... of that size");
  }
  if (start.Explicit() && start.Size() != agents) {
    throw SettingError("setting start=" + start.Text() + " holds " + std::to_string(start.Size()) +
                       " agents but agents=" + std::to_string(agents) +
                       ": the counts must add up to the number of agents");
  }
}

// The separator joins the parts of list values, stop and start. Both ',' and '+' can be read back,
// since ListParts splits at either.
std::string SettingText(const ModelSettings& settings, std::string_view name, char separator) {
  if (name == "agents") return std::to_string(settings.Agents);
  if (name == "iterations") return std::to_string(settings.Iterations);
  if (name == "discount") return settings.DiscountText;
  if (name == "benefit") return DecimalText(settings.Benefit);
  if (name == "selection") return std::to_string(settings.Selection);
  if (name == "mutation") return DecimalText(settings.MutationRate());
  if (name == "stop") {
    // Bits outside OptionalStopRules are masked off, as ParseStopSetting would refuse their names.
    if ((settings.StopRules & OptionalStopRules) == 0) return "none";
    std::string text = StopRulesText(settings.StopRules & OptionalStopRules);
    for (char& c : text) {
      if (c == '+') c = separator;
    }
    return text;
  }
  if (name == "start") return settings.Start.Text(separator);
  if (name == "error") return DecimalText(settings.Error);
  if (name == "update") return std::string(UpdateRuleNames()[settings.Update.Index]);
  if (name == "beta") return DecimalText(settings.Beta);
  if (name == "sampling") return std::string(SamplingNames()[settings.Draws.Index]);
  if (name == "observation") return DecimalText(settings.Observation);
  if (name == "assessment_error") return DecimalText(settings.AssessmentError);
  throw SettingError("unknown setting \"" + std::string(name) + "\"");
}

std::vector<std::pair<std::string, std::string>> NonDefaultSettings(const ModelSettings& settings,
                                                                    char separator) {
  // Compared with the defaults of the same start, so that a scenario's own mutation chance
  // counts as a default.
  ModelSettings defaults;
  defaults.Start = settings.Start;
  // One entry for each of SettingNames, in the same order. The assertion below checks only the
  // number, so a new setting put in the wrong place would compile and report the wrong name. With
  // Start copied into the defaults, start is judged by itself: a population is listed, a scenario
  // is not.
  const bool differs[] = {
      settings.Agents != defaults.Agents,
      settings.Iterations != defaults.Iterations,
      settings.Discount != defaults.Discount,
      settings.Benefit != defaults.Benefit,
      settings.Selection != defaults.Selection,
      settings.MutationRate() != defaults.MutationRate(),
      settings.StopRules != defaults.StopRules,
      settings.Start.Explicit(),
      settings.Error != defaults.Error,
      settings.Update != defaults.Update,
      settings.Beta != defaults.Beta,
      settings.Draws != defaults.Draws,
      settings.Observation != defaults.Observation,
      settings.AssessmentError != defaults.AssessmentError,
  };
  static_assert(std::extent_v<decltype(differs)> == SettingNames.size());
  std::vector<std::pair<std::string, std::string>> result;
  for (std::size_t k = 0; k < SettingNames.size(); ++k) {
    if (differs[k]) {
      result.emplace_back(SettingNames[k], SettingText(settings, SettingNames[k], separator));
    }
  }
  return result;
}

std::string DecimalText(double value) {
#if defined(__cpp_lib_to_chars)
  // The shortest text that reads back as the same double takes at most 24 characters, as in
  // -2.2250738585072014e-308, so 32 are enough. No terminator is written, hence the string is
  // built from both ends.
  char buffer[32];
  const auto [ptr, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc{} ? std::string(buffer, ptr) : std::to_string(value);
#else
  return ShortestDecimalText(value);
#endif
}

}  // namespace zantrel
