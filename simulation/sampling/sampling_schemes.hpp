#pragma once

// The table of the sampling schemes, how a giver's recipients are drawn: a scheme's place in it
// is its Sampling index, so the first, thinning, is the model's own and the default. A new
// scheme is a file of its own in this folder and one entry here. A scheme is a type with
//
//   static constexpr std::string_view Name    its value of the setting `sampling`
//   static constexpr int MaxAgents            the most agents it takes
//   static constexpr std::string_view Limit   why, as the refusal of more says it
//   static constexpr bool EveryPool           whether public candidate lists take their room
//                                             up front (see PublicReputation)
//   Scheme(int agents, int threads, int listsFromAgents)   its working space for a run
//   WorkerTeam* Team()                        the threads it shares an iteration among, or null
//   void BeginIteration(RunState&)
//   template <RandomSource Random, class Reputation>
//   void GiveAndSettle(const Population&, RunState&, Random&, Reputation&, std::uint64_t seed)
//       every giver's row for the iteration from the reputation's candidates, then the settling

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

#include "sampling/direct.hpp"
#include "sampling/thinning.hpp"

namespace zantrel {

template <class... Schemes>
struct SamplingTable {
  static constexpr std::array<std::string_view, sizeof...(Schemes)> Names = {Schemes::Name...};
  static constexpr std::array<int, sizeof...(Schemes)> MaxAgents = {Schemes::MaxAgents...};
  static constexpr std::array<std::string_view, sizeof...(Schemes)> Limits = {Schemes::Limit...};
  static constexpr std::array<bool, sizeof...(Schemes)> EveryPool = {Schemes::EveryPool...};

  using Any = std::variant<Schemes...>;

  // The working space of the scheme `sampling` for a run.
  template <class... Arguments>
  static void Make(Sampling sampling, std::optional<Any>& scheme, Arguments... arguments) {
    std::size_t k = 0;
    (void)((k++ == sampling.Index &&
            (scheme.emplace(std::in_place_type<Schemes>, arguments...), true)) ||
           ...);
  }
};

using SamplingSchemes = SamplingTable<ThinningSampling, DirectSampling>;

}  // namespace zantrel
