#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model_settings.hpp"

namespace zantrel::web {

// Takes the next bytes of the run's CSV and says whether it kept them all.
using CsvSink = std::function<bool(const char* bytes, std::size_t size)>;

// What a run leaves: the size of its CSV and the lines of its summary on stderr after the seed
// and the version.
struct PageRunResult {
  std::uint64_t CsvBytes = 0;
  std::string Summary;
};

// One run from its seed, whole and undrawn, for the checks against the native runner. The bytes
// of `zantrel-cli run --agents --payoffs` go to `csv` in chunks as they are written, so that the
// module never holds the whole file; a chunk it refuses ends the run with CsvWriteError.
PageRunResult RunForPage(const ModelSettings& settings, std::uint64_t seed, const CsvSink& csv);

// The run on the page, kept by its Web Worker (page/run_worker.js) and played at the page's
// pace: as fast as it goes, slowed, paused or a step at a time. Its CSV (to `csv` in chunks, as
// RunForPage's), summary and pictures are those of the same run played in one go. The window's
// surface is drawn for the window's 100 agents only, one cell of the map each.
class PageSession {
 public:
  PageSession(const ModelSettings& settings, std::uint64_t seed, CsvSink csv);
  ~PageSession();
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // Plays up to `iterations` iterations, stopping early at the run's end or, with `toRoundEnd`,
  // at a round's end. Returns how many it played. Throws CsvWriteError when a chunk of the CSV
  // is refused.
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
  // Once the run has ended: hands over the CSV's last bytes and gives its size. Throws
  // CsvWriteError when it could not be handed over whole.
  std::uint64_t CloseCsv();
  // The runner's summary lines of the run so far.
  std::string Summary();
  // The group counts now, 1..9 (index 0 unused).
  std::vector<int> Counts() const;
  // The whole run so far as `run --plot` draws it, as JSON (page/run_figure.js draws it).
  std::string FigureJson();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zantrel::web
