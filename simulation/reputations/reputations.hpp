#pragma once

// The table of the reputations, what a giver knows of the others: the first whose Holds takes a
// run's settings is the run's, so the first, public, is the model's own. A new kind is a file of
// its own in this folder and one entry here. A reputation is a type with
//
//   static constexpr std::string_view Name
//   static bool Holds(const ModelSettings&)        whether the settings make reputations its kind
//   Reputation(int agents, bool everyPool)          its working space for a run
//   void BeginRound()
//   void Observe(const RunState&, std::uint64_t seed, WorkerTeam*)
//       after each iteration's settling: what its agents learn of it
//
// and the candidates of the giving rules: either lists shared by the givers of a strategy,
//
//   CandidatePools Pools                            (see PublicReputation)
//
// or a list of each giver's own,
//
//   int OwnCandidates(int agent, int group, int variant, AgentIndex* list) const
//   void MakeLists(int parts); OwnCandidateList& ListOf(int part)   room for each thread's list

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

#include "reputations/private_reputation.hpp"
#include "reputations/public_reputation.hpp"

namespace zantrel {

template <class... Kinds>
struct ReputationTable {
  static constexpr std::array<std::string_view, sizeof...(Kinds)> Names = {Kinds::Name...};

  using Any = std::variant<Kinds...>;

  // The run's reputations: those of the first kind the settings make, or of the kind named
  // `kind` (a test's choice).
  static void Make(const ModelSettings& settings, std::optional<Any>& reputation, int agents,
                   bool everyPool, std::string_view kind = {}) {
    (void)(((kind.empty() ? Kinds::Holds(settings) : kind == Kinds::Name) &&
            (reputation.emplace(std::in_place_type<Kinds>, agents, everyPool), true)) ||
           ...);
  }
};

using Reputations = ReputationTable<PublicReputation, PrivateReputation>;

}  // namespace zantrel
