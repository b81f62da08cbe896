// The study CSV reader on any bytes: a refusal must be a CsvError, and every row it accepts must
// be one a study can have made: its run and point within what a study holds, its rounds within
// its round limit, its counts adding up to its agents. The rows summarized in memory and through
// scratch a few records at a time give the same tables and the same runs missing or doubled.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "outcome_reader.hpp"
#include "study_error.hpp"
#include "study_summaries.hpp"

namespace {

void Refuse(const char* what) {
  std::fprintf(stderr, "an accepted row %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    zantrel::studies::ReadStudyRows(in, "fuzz.csv", [](const zantrel::studies::StudyRow& row) {
      const zantrel::ModelSettings& settings = row.Study->Settings;
      if (row.Run < 0 || (row.Sweep && row.Point < 0) || (!row.Sweep && row.Point != -1)) {
        Refuse("has a negative run or point");
      }
      if (row.Outcome.Rounds < 0 || row.Outcome.Rounds > settings.RoundLimit) {
        Refuse("ran more rounds than its limit");
      }
      int agents = 0;
      for (int g = 1; g <= zantrel::GroupTotal; ++g) agents += row.Outcome.GroupCount[g];
      if (agents != settings.Agents) Refuse("has counts that do not add up to its agents");
    });
  } catch (const zantrel::studies::CsvError&) {
    return 0;
  }
  using zantrel::studies::StudySummaries;
  StudySummaries held;
  StudySummaries spilled([] { return std::make_unique<std::stringstream>(); }, 64);
  const auto table = [](const StudySummaries& summaries) {
    try {
      return summaries.Table();
    } catch (const zantrel::studies::StudyError& error) {
      return std::string("refused: ") + error.what();
    }
  };
  try {
    for (StudySummaries* summaries : {&held, &spilled}) {
      std::istringstream again(std::string(reinterpret_cast<const char*>(data), size));
      zantrel::studies::ReadStudyRows(again, "fuzz.csv",
                                      [&](const auto& row) { summaries->Add("fuzz.csv", row); });
    }
  } catch (const zantrel::studies::StudyError&) {
    return 0;  // batches among sweeps, alike for both
  }
  if (table(held) != table(spilled)) Refuse("is summarized otherwise through scratch");
  if (held.Warnings() != spilled.Warnings()) Refuse("is warned of otherwise through scratch");
  return 0;
}
