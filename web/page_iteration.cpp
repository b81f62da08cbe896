/*
 * Keeps copies of what a run's state will lose as it goes on, and writes the last iteration as
 * JSON. RoundBegun copies the strategies, IterationBegun copies the totals and standing while
 * Watching is set, and Json joins these copies with the gifts and results still in the state. The
 * C++ lists leave index 0 unused, but the JSON lists start with agent 1 at their first place.
 */
#include "page_iteration.hpp"

#include "json_text.hpp"

namespace zantrel::web {

namespace {

// The highest level 1..4 at which an agent stands after an iteration; 0 for none.
int StandingLevel(const RunState& state, int agent) {
  // The highest flag set wins, whether or not the lower ones are set: flags at 2 and 4 give 4.
  int level = 0;
  for (int l = 1; l <= StandingLevelTotal; ++l) {
    if (state.StandingFlags[l][static_cast<std::size_t>(agent)]) level = l;
  }
  return level;
}

}  // namespace

void IterationWatch::RoundBegun(const Population& population, const RunState&) {
  played_ = population.AgentStrategy;
}

void IterationWatch::IterationBegun(const Population&, const RunState& state) {
  if (!Watching) return;
  // The totals and standing that the iteration before left, which the gifts about to be made
  // are chosen by; the iteration's settling then replaces them.
  chosenByGiven_.assign(state.GivenTotal.begin(), state.GivenTotal.end());
  chosenByStanding_.assign(static_cast<std::size_t>(state.Agents) + 1, 0);
  for (int agent = 1; agent <= state.Agents; ++agent) {
    chosenByStanding_[static_cast<std::size_t>(agent)] = StandingLevel(state, agent);
  }
  // Marks whose totals and standing were copied, so that Json does not pass them off as a later
  // iteration's after watching was switched off.
  watchedRound_ = state.Round;
  watchedIteration_ = state.Iteration;
}

std::string IterationWatch::Json(const RunState& state) const {
  // Inside this method plain Json would name the method itself, hence the namespace.
  web::Json json;
  json.Open('{').Key("drawn").Number(1);
  json.Key("round").Number(state.Round).Key("iteration").Number(state.Iteration);
  const int agents = state.Agents;
  // Nothing is settled at iteration 0, and played_ is empty until RoundBegun has filled it.
  const bool played = state.Iteration > 0 && played_.size() == static_cast<std::size_t>(agents) + 1;
  json.Key("played").Number(played ? 1 : 0);
  if (!played) return json.Close('}').Take();
  json.Key("group").Open('[');
  for (int agent = 1; agent <= agents; ++agent) json.Number(GetStrategyId(played_[agent]).group);
  json.Close(']').Key("variant").Open('[');
  for (int agent = 1; agent <= agents; ++agent) json.Number(GetStrategyId(played_[agent]).variant);
  json.Close(']').Key("given").Open('[');
  for (int agent = 1; agent <= agents; ++agent) {
    json.Number(state.GivenTotal[static_cast<std::size_t>(agent)]);
  }
  json.Close(']').Key("standing").Open('[');
  for (int agent = 1; agent <= agents; ++agent) json.Number(StandingLevel(state, agent));
  // Each giver's gifts as given (before the benefit multiplies them) and their recipients.
  json.Close(']').Key("gift").Open('[');
  for (int agent = 1; agent <= agents; ++agent) {
    const GiftRow& row = state.GiftMatrix.Row(agent);
    // A giver without gifts has 0 here and an empty list under "to".
    json.Number(row.Count > 0 ? row.RunningTotal[1] : 0.0);
  }
  json.Close(']').Key("to").Open('[');
  for (int agent = 1; agent <= agents; ++agent) {
    const GiftRow& row = state.GiftMatrix.Row(agent);
    json.Open('[');
    for (int k = 0; k < row.Count; ++k) json.Number(row.Receiver[static_cast<std::size_t>(k)]);
    json.Close(']');
  }
  json.Close(']');
  // Left out for a round's first iteration, and when watching began too late for this one:
  // switched on once iteration 5 is settled, it has its first copies at iteration 6.
  if (watchedRound_ == state.Round && watchedIteration_ == state.Iteration && state.Iteration > 1) {
    json.Key("chosenBy").Open('{').Key("given").Open('[');
    for (int agent = 1; agent <= agents; ++agent) {
      json.Number(chosenByGiven_[static_cast<std::size_t>(agent)]);
    }
    json.Close(']').Key("standing").Open('[');
    for (int agent = 1; agent <= agents; ++agent) {
      json.Number(chosenByStanding_[static_cast<std::size_t>(agent)]);
    }
    json.Close(']').Close('}');
  }
  return json.Close('}').Take();
}

}  // namespace zantrel::web
