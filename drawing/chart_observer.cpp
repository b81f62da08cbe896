#include "chart_observer.hpp"

#include "charts.hpp"

namespace zantrel {

void ChartObserver::RunBegun(const Population& population, const RunState&) {
  // The surface as a whole is not cleared: the three panels cover what a run draws.
  InfoFrame(canvas_, population);
  StrategyMap(canvas_);
  ProcessFrame(canvas_);
}

void ChartObserver::RoundBegun(const Population& population, const RunState&) {
  DrawMap(canvas_, population);
}

void ChartObserver::RoundShown(const Population& population, const RunState& state) {
  DrawMap(canvas_, population);
  DrawProcess(canvas_, population, state.Round);
}

void ChartObserver::RunEnded(const Population& population, const RunState&) {
  DrawMap(canvas_, population);
}

}  // namespace zantrel
