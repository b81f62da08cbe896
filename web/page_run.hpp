#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// One run from its seed. The bytes of `zantrel-cli run --agents --payoffs` go to `csv` in chunks
// as they are written, so that the module never holds the whole file; a chunk it refuses ends
// the run with CsvWriteError. When `drawing`, the window's surface is drawn as the run goes and
// handed to the page (page/run_worker.js) at most every `frameMilliseconds` and once at the end,
// with the round and iteration counters.
PageRunResult RunForPage(const ModelSettings& settings, std::uint64_t seed, const CsvSink& csv,
                         bool drawing, double frameMilliseconds);

}  // namespace zantrel::web
