// What the page's scripts call: settings and seeds checked with the runner's messages, a run
// with its CSV and pictures, and the runs and table of "Many runs".
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

#include "csv_recorder.hpp"
#include "page_run.hpp"
#include "page_settings.hpp"
#include "page_study.hpp"
#include "population.hpp"
#include "summary_table.hpp"
#include "text_fields.hpp"
#include "version.hpp"

namespace {

using emscripten::val;
using namespace zantrel;
using namespace zantrel::web;

// [[name, value], ...] from the page.
std::vector<SettingAssignment> Assignments(const val& pairs) {
  std::vector<SettingAssignment> assignments;
  const auto length = pairs["length"].as<unsigned>();
  for (unsigned k = 0; k < length; ++k) {
    assignments.emplace_back(pairs[k][0].as<std::string>(), pairs[k][1].as<std::string>());
  }
  return assignments;
}

val Bytes(const std::string& bytes) {
  return val::global("Uint8Array")
      .new_(emscripten::typed_memory_view(bytes.size(),
                                          reinterpret_cast<const unsigned char*>(bytes.data())))
      .call<val>("slice");
}

std::string BytesText(const val& bytes) {
  const auto length = bytes["length"].as<unsigned>();
  std::string text(length, '\0');
  for (unsigned k = 0; k < length; ++k) text[k] = static_cast<char>(bytes[k].as<unsigned>());
  return text;
}

std::string SettingsMessageOf(const val& pairs) {
  return SettingsMessage(Assignments(pairs));
}

// The settings in effect, as the form shows them: every setting by name with its text.
val SettingTexts(const val& pairs) {
  const ModelSettings settings = PageSettings(Assignments(pairs));
  val texts = val::object();
  for (const std::string_view name : SettingNames) {
    texts.set(std::string(name), SettingText(settings, name));
  }
  texts.set("scenario", settings.Start.Explicit() ? std::string() : settings.Start.Text());
  texts.set("rounds", std::to_string(settings.RoundLimit));
  texts.set("agents", std::to_string(settings.Agents));
  return texts;
}

// What each setting takes, as the refusals word it.
val SettingRanges() {
  val ranges = val::object();
  for (const std::string_view name : SettingNames) {
    ranges.set(std::string(name), SettingRange(name));
  }
  return ranges;
}

// A run: {csvBytes, summary, drawn}, or {error} when its CSV could not be kept whole. `csv` is
// called with each chunk of the CSV, a view of the module's memory that it must copy, and
// returns whether it kept it; it must not throw. The charts are drawn only for the window's 100
// agents, one cell of the map each.
val Run(const val& pairs, const std::string& seed, bool drawing, double frameMilliseconds,
        const val& csv) {
  const ModelSettings settings = PageSettings(Assignments(pairs));
  const bool drawn = drawing && settings.Agents == ScenarioAgentCount;
  const CsvSink sink = [&csv](const char* bytes, std::size_t size) {
    return csv(emscripten::typed_memory_view(size, reinterpret_cast<const unsigned char*>(bytes)))
        .as<bool>();
  };
  val out = val::object();
  try {
    const PageRunResult result =
        RunForPage(settings, studies::ParseSeed(seed, "seed"), sink, drawn, frameMilliseconds);
    out.set("csvBytes", static_cast<double>(result.CsvBytes));
    out.set("summary", result.Summary);
    out.set("drawn", drawn);
  } catch (const CsvWriteError&) {
    out.set("error", std::string("the run's CSV could not be kept whole, so the run stopped: the "
                                 "browser refused more memory for it"));
  }
  return out;
}

val OutcomeOf(const val& pairs, const std::string& seed) {
  return Bytes(RunOutcomeBytes(PageSettings(Assignments(pairs)), studies::ParseSeed(seed, "seed")));
}

PageBatch* NewBatch(const val& pairs) {
  return new PageBatch(PageSettings(Assignments(pairs)));
}

void AddOutcome(PageBatch& batch, const val& bytes) {
  batch.Add(BytesText(bytes));
}

val RunsWonOf(const PageBatch& batch) {
  val won = val::array();
  for (const std::uint64_t runs : batch.RunsWon())
    won.call<void>("push", static_cast<double>(runs));
  return won;
}

std::string GroupNameOf(int group) {
  return studies::GroupName(group);
}

}  // namespace

EMSCRIPTEN_BINDINGS(zantrel) {
  emscripten::function("version",
                       emscripten::optional_override([] { return std::string(ZANTREL_VERSION); }));
  emscripten::function("settingsMessage", &SettingsMessageOf);
  emscripten::function("seedMessage", &SeedMessage);
  emscripten::function("manyRunsMessage", &ManyRunsMessage);
  emscripten::function("settingTexts", &SettingTexts);
  emscripten::function("settingRanges", &SettingRanges);
  emscripten::function("run", &Run);
  emscripten::function("outcomeOf", &OutcomeOf);
  emscripten::function("groupName", &GroupNameOf);
  emscripten::class_<PageBatch>("PageBatch")
      .constructor(&NewBatch)
      .function("add", &AddOutcome)
      .function("runs", emscripten::optional_override([](const PageBatch& batch) {
                  return static_cast<double>(batch.Runs());
                }))
      .function("tableText", &PageBatch::TableText)
      .function("runsWon", &RunsWonOf);
}
