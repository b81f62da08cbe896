#pragma once

#include "chart_observer.hpp"
#include "charts.hpp"

namespace zantrel {

// The window's surface through a run: before "Start" the window clears it in its window colour
// and draws the starting picture of the scenario; the run then draws over that. The starting
// population at RunBegun is the one the window drew, so every front end that draws a run this
// way ends on the same pixels.
class WindowPicture : public ChartObserver {
 public:
  WindowPicture(Canvas& canvas, Color windowColor)
      : ChartObserver(canvas), windowColor_(windowColor) {}

  void RunBegun(const Population& population, const RunState& state) override {
    ClearSurface(canvas_, windowColor_);
    DrawAll(canvas_, population);
    ChartObserver::RunBegun(population, state);
  }

 private:
  Color windowColor_;
};

}  // namespace zantrel
