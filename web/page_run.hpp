#pragma once

#include <cstdint>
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

// One run from its seed. When `drawing`, the window's surface is drawn as the run goes and handed
// to the page (page/run_worker.js) at most every `frameMilliseconds` and once at the end, with
// the round and iteration counters.
PageRunResult RunForPage(const ModelSettings& settings, std::uint64_t seed, bool drawing,
                         double frameMilliseconds);

}  // namespace zantrel::web
