#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zantrel {

// Why a run ended; several rules can hold at the same round end. The round limit always applies;
// the others can be switched off.
enum StopRule : unsigned {
  StopSteady = 1u << 0,
  StopRoundLimit = 1u << 1,
  StopUniformGroup = 1u << 2,
  StopUniformGift = 1u << 3,
  StopUniformStrategy = 1u << 4,
};
inline constexpr unsigned OptionalStopRules =
    StopSteady | StopUniformGroup | StopUniformGift | StopUniformStrategy;
// The rules of the model as designed. One strategy holding every agent implies one group does,
// so uniform-strategy only matters where uniform-group is off, as in invasion studies.
inline constexpr unsigned DefaultStopRules = StopSteady | StopUniformGroup | StopUniformGift;

// The names of the StopRule bits, in the order they are tested at a round end.
inline constexpr std::string_view StopRuleNames[] = {"steady", "round-limit", "uniform-group",
                                                     "uniform-gift", "uniform-strategy"};
// How many of them the model as designed knows; tables show the later ones only where a run was
// ended by one, so that the tables of studies without them read as before.
inline constexpr unsigned DefaultStopRuleCount = 4;

// The rules that ended a run, joined by '+', such as "steady+round-limit".
std::string StopRulesText(unsigned stopRules);

// The inverse of StopRulesText; nothing for any text it does not write: an empty or unknown
// rule, a repeated one or rules out of order.
std::optional<unsigned> ParseStopRules(std::string_view text);

}  // namespace zantrel
