#pragma once

#include "canvas.hpp"
#include "charts.hpp"
#include "run_observer.hpp"

namespace zantrel {

// Draws a run on a canvas at the run loop's hand-over points: the panels and the empty chart when
// the run begins, the map at the start and end of every round with the round's column, and the
// map once more after the last round.
class ChartObserver : public RunObserver {
 public:
  explicit ChartObserver(Canvas& canvas, const GroupPalette& palette = WindowPalette)
      : canvas_(&canvas), palette_(palette) {}

  void RunBegun(const Population& population, const RunState& state) override;
  void RoundBegun(const Population& population, const RunState& state) override;
  void RoundShown(const Population& population, const RunState& state) override;
  void RunEnded(const Population& population, const RunState& state) override;

 protected:
  Canvas* canvas_;
  GroupPalette palette_;
};

}  // namespace zantrel
