#pragma once

#include <deque>

#include "chart_observer.hpp"
#include "charts.hpp"

namespace zantrel {

// The window's surface through a run: before "Start" the window clears it in its window colour
// and draws the starting picture of the scenario; the run then draws over that. The starting
// population at RunBegun is the one the window drew, so every front end that draws a run this
// way ends on the same pixels.
//
// It keeps what the evolution chart still shows, so that the picture as it stands can be drawn
// again on another canvas, of another scale or in other colours, with the pixels that drawing it
// round by round there would have given.
class WindowPicture : public ChartObserver {
 public:
  WindowPicture(Canvas& canvas, Color windowColor, const GroupPalette& palette = WindowPalette)
      : ChartObserver(canvas, palette), windowColor_(windowColor) {}

  void RunBegun(const Population& population, const RunState& state) override;
  void RoundBegun(const Population& population, const RunState& state) override;
  void RoundShown(const Population& population, const RunState& state) override;

  // The picture drawn so far, drawn afresh on `canvas` in `palette`; `population` is the run's
  // as it stands (the one the run hands to its observers).
  void DrawAgain(Canvas& canvas, const GroupPalette& palette, const Population& population) const;
  // The same, and the run's drawing goes on there in `palette`.
  void DrawOn(Canvas& canvas, const GroupPalette& palette, const Population& population);

 private:
  // What one column of the evolution chart was drawn from.
  struct Column {
    int Round;
    OneBased<AgentTally, StrategyTotal> Start, End;
  };

  Color windowColor_;
  // RunBegun leaves the map and the counts blank until the first round begins.
  bool mapShown_ = false;
  // The columns of the chart's current pass over its 50 places and of the pass before, whose
  // last column's right edge lies outside the area a new pass clears.
  std::deque<Column> columns_;
};

// The window's starting picture of a population, as the window draws it when it is created or
// a scenario is chosen.
void DrawStartingPicture(Canvas& canvas, Color windowColor, const Population& population,
                         const GroupPalette& palette = WindowPalette);

}  // namespace zantrel
