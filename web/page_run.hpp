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

// How the page shows the surface: at `Scale` image pixels per pixel of the 600 x 600 surface
// (the size shown times the screen's pixel ratio, so that it stays crisp), in the window's
// colours or the colour-blind-safe ones.
struct SurfaceView {
  double Scale = 1.0;
  bool ColourBlind = false;
};

// Pixels for the page: rectangles (left, top, right, bottom, four numbers each) of an image of
// Size x Size pixels, and their pixels one after the other, row by row, as the browser's image
// data holds them (R, G, B, A).
struct SurfaceFrame {
  int Size = 0;
  std::vector<int> Rects;
  std::vector<std::uint8_t> Rgba;
};

// The window's starting picture of the settings' population, as the window draws it when it is
// created or a scenario is chosen, and before any run: the whole surface. Only the window's 100
// agents are drawn; `drawn` says whether the settings have them.
SurfaceFrame StartingFrame(const ModelSettings& settings, const SurfaceView& view, bool& drawn);

// The run on the page, kept by its Web Worker (page/run_worker.js) and played at the page's
// pace: as fast as it goes, slowed, paused or a step at a time. Its CSV (to `csv` in chunks, as
// RunForPage's), summary and pictures are those of the same run played in one go. The window's
// surface is drawn for the window's 100 agents only, one cell of the map each.
class PageSession {
 public:
  PageSession(const ModelSettings& settings, std::uint64_t seed, CsvSink csv,
              const SurfaceView& view);
  ~PageSession();
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // Plays up to `iterations` iterations, stopping early at the run's end or, with `toRoundEnd`,
  // at a round's end. Returns how many it played. Throws CsvWriteError when a chunk of the CSV
  // is refused. Nothing after End.
  int Advance(int iterations, bool toRoundEnd);
  // Ends the run where it stands, as a person ending it does: its CSV holds the rounds
  // completed.
  void End();
  bool Ended() const;
  bool EndedEarly() const;
  int Round() const;
  int Iteration() const;
  int RoundsCompleted() const;
  bool Drawn() const;
  // The surface drawn afresh for another view: the next frame is the whole of it.
  void SetView(const SurfaceView& view);
  // What was drawn on the surface since the last call; the first call gives the whole surface.
  const SurfaceFrame& TakeFrame();
  // The surface as it stands at its own size, 600 x 600, in the view's colours: the whole of it.
  SurfaceFrame NativeFrame() const;
  // Whether the iterations give the view of their gifts (IterationJson) a look at the totals and
  // standing that each iteration's gifts were chosen by; off, the run does none of that work.
  void WatchIterations(bool watch);
  // Once the run has ended: hands over the CSV's last bytes and gives its size. Throws
  // CsvWriteError when it could not be handed over whole.
  std::uint64_t CloseCsv();
  // The runner's summary lines of the run so far.
  std::string Summary();
  // The group counts now, 1..9 (index 0 unused).
  std::vector<int> Counts() const;
  // The whole run so far as `run --plot` draws it, as JSON (page/run_figure.js draws it); a long
  // run by at most some 2,000 of its rounds, evenly spaced, with the last.
  std::string FigureJson();
  // The last iteration played, as JSON for the page's view of it (page/iteration_view.js): each
  // agent's group and variant as played, what it gave and to whom, its standing after the
  // iteration and, when watched, the totals and standing the iteration's gifts were chosen by.
  // Only for the window's 100 agents ("drawn": false otherwise).
  std::string IterationJson() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zantrel::web
