#include "chart_observer.hpp"

namespace zantrel {

void ChartObserver::RunBegun(const Population& population, const RunState&) {
  // The surface as a whole is not cleared: the three panels cover what a run draws.
  InfoFrame(*canvas_, population, palette_);
  StrategyMap(*canvas_);
  ProcessFrame(*canvas_);
}

void ChartObserver::RoundBegun(const Population& population, const RunState&) {
  DrawMap(*canvas_, population, palette_);
}

void ChartObserver::RoundShown(const Population& population, const RunState& state) {
  DrawMap(*canvas_, population, palette_);
  DrawProcess(*canvas_, population, state.Round, palette_);
}

void ChartObserver::RunEnded(const Population& population, const RunState&) {
  DrawMap(*canvas_, population, palette_);
}

}  // namespace zantrel
