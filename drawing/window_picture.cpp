/*
 * Keeps enough of a run to paint its window again on another canvas. Each observer call passes the
 * event on to ChartObserver and updates the record: RunBegun clears it, RoundBegun notes that the
 * map is visible, RoundShown stores the round's counts. DrawAgain replays that record, and DrawOn
 * also directs later drawing to the new canvas.
 */
#include "window_picture.hpp"

namespace zantrel {

namespace {

constexpr int ChartColumns = 50;

// The first round of the chart's pass that `round` belongs to.
int PassStart(int round) {
  // Rounds count from 1: 1 to 50 give 1, and round 73 gives 51.
  return round - (round - 1) % ChartColumns;
}

}  // namespace

void WindowPicture::RunBegun(const Population& population, const RunState& state) {
  DrawStartingPicture(*canvas_, windowColor_, population, palette_);
  ChartObserver::RunBegun(population, state);
  mapShown_ = false;
  columns_.clear();
}

void WindowPicture::RoundBegun(const Population& population, const RunState& state) {
  ChartObserver::RoundBegun(population, state);
  mapShown_ = true;
}

void WindowPicture::RoundShown(const Population& population, const RunState& state) {
  ChartObserver::RoundShown(population, state);
  // Keeps this pass and the one before: at round 120 the pass began at 101, so rounds below 51 go.
  const int keepFrom = PassStart(state.Round) - ChartColumns;
  while (!columns_.empty() && columns_.front().Round < keepFrom) columns_.pop_front();
  columns_.push_back({state.Round, population.PrevStrategyCount, population.StrategyCount});
}

void WindowPicture::DrawAgain(Canvas& canvas, const GroupPalette& palette,
                              const Population& population) const {
  ClearSurface(canvas, windowColor_);
  InfoFrame(canvas, population, palette);
  StrategyMap(canvas);
  ProcessFrame(canvas);
  if (mapShown_) DrawMap(canvas, population, palette);
  if (columns_.empty()) return;
  // A copy, whose counts are replaced column by column while the caller's population stays
  // untouched.
  Population counts = population;
  for (const Column& column : columns_) {
    counts.PrevStrategyCount = column.Start;
    counts.StrategyCount = column.End;
    DrawProcess(canvas, counts, column.Round, palette);
  }
}

void WindowPicture::DrawOn(Canvas& canvas, const GroupPalette& palette,
                           const Population& population) {
  DrawAgain(canvas, palette, population);
  // Only the address is kept, so the canvas must outlive its use here.
  canvas_ = &canvas;
  palette_ = palette;
}

void DrawStartingPicture(Canvas& canvas, Color windowColor, const Population& population,
                         const GroupPalette& palette) {
  ClearSurface(canvas, windowColor);
  DrawAll(canvas, population, palette);
}

}  // namespace zantrel
