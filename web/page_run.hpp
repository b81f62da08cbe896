#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model_settings.hpp"

namespace zantrel::web {

// What a run leaves: the bytes of `zantrel-cli run --agents --payoffs` for its CSV and the lines
// of its summary on stderr after the seed and the version.
struct PageRunResult {
  std::string Csv;
  std::string Summary;
};

// One run from its seed, whole and undrawn: for the checks against the native runner.
PageRunResult RunForPage(const ModelSettings& settings, std::uint64_t seed);

// The run on the page, kept by its Web Worker (page/run_worker.js) and played at the page's
// pace: as fast as it goes, slowed, paused or a step at a time. Its CSV, summary and pictures are
// those of the same run played in one go. The window's surface is drawn for the window's 100
// agents only, one cell of the map each.
class PageSession {
 public:
  PageSession(const ModelSettings& settings, std::uint64_t seed);
  ~PageSession();
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // Plays up to `iterations` iterations, stopping early at the run's end or, with `toRoundEnd`,
  // at a round's end. Returns how many it played.
  int Advance(int iterations, bool toRoundEnd);
  bool Ended() const;
  int Round() const;
  int Iteration() const;
  int RoundsCompleted() const;
  bool Drawn() const;
  // What was drawn on the surface since the last call, as rectangles (left, top, right,
  // bottom, four numbers each) and their pixels, one after the other, row by row, as the
  // browser's image data holds them (R, G, B, A). The first call gives the whole surface.
  struct Frame {
    std::vector<int> Rects;
    std::vector<std::uint8_t> Rgba;
  };
  const Frame& TakeFrame();
  // The CSV so far (whole once the run has ended). Throws when it could not be written whole.
  std::string Csv();
  // The runner's summary lines of the run so far.
  std::string Summary();
  // The group counts at the end of the last completed round, 1..9 (index 0 unused).
  std::vector<int> Counts() const;
  // The whole run so far as `run --plot` draws it, as JSON (page/run_figure.js draws it).
  std::string FigureJson();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zantrel::web
