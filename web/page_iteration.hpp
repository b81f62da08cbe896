#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run_observer.hpp"

namespace zantrel::web {

// Watches a run's iterations for the page's view of one: the strategies each round is played
// with (selection changes them once the round's last iteration is settled) and, while watching,
// the totals and standing that each iteration's gifts are chosen by, which the iteration then
// replaces.
class IterationWatch : public RunObserver {
 public:
  bool Watching = false;

  void RoundBegun(const Population& population, const RunState& state) override;
  void IterationBegun(const Population& population, const RunState& state) override;

  // The last iteration settled in `state`, as PageSession::IterationJson describes it.
  std::string Json(const RunState& state) const;

 private:
  std::vector<std::int32_t> played_;
  std::vector<double> chosenByGiven_;
  std::vector<int> chosenByStanding_;
  // The iteration whose choices the two lists above hold.
  int watchedRound_ = -1, watchedIteration_ = -1;
};

}  // namespace zantrel::web
