// What the page's scripts call: settings and seeds checked with the runner's messages, a run
// with its CSV, its pictures and its iterations, and the runs, table, CSV and figure of "Many
// runs".
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "charts.hpp"
#include "csv_recorder.hpp"
#include "page_run.hpp"
#include "page_settings.hpp"
#include "page_study.hpp"
#include "population.hpp"
#include "run_summary.hpp"
#include "stop_rules.hpp"
#include "summary_table.hpp"
#include "sweep_grid.hpp"
#include "text_fields.hpp"
#include "version.hpp"

namespace {

using emscripten::val;
using namespace zantrel;
using namespace zantrel::web;

// A C++ exception that reached the page's scripts would be a bare number there: the calls that
// can throw hand their message over as a JavaScript Error instead, escaped and cut as every
// message is.
template <class Call>
auto Guarded(const Call& call) -> decltype(call()) {
  try {
    return call();
  } catch (const std::exception& error) {
    val::global("Error").new_(studies::MessageText(error.what())).throw_();
  }
}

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
  const ModelSettings settings = Guarded([&] { return PageSettings(Assignments(pairs)); });
  val texts = val::object();
  for (const std::string_view name : SettingNames) {
    texts.set(std::string(name), SettingText(settings, name));
  }
  texts.set("scenario", settings.Start.Explicit() ? std::string() : settings.Start.Text());
  texts.set("rounds", std::to_string(settings.RoundLimit));
  texts.set("agents", std::to_string(settings.Agents));
  return texts;
}

template <typename Names>
val NameList(const Names& names) {
  val list = val::array();
  for (const std::string_view name : names) list.call<void>("push", std::string(name));
  return list;
}

val SettingNamesOf() {
  return NameList(SettingNames);
}

// The values that the settings of a few names take, for their choosers: `update` and `sampling`
// one of theirs, `stop` any of the optional stop rules.
val SettingChoices() {
  val choices = val::object();
  choices.set("update", NameList(UpdateRuleNames()));
  choices.set("sampling", NameList(SamplingNames()));
  val stop = val::array();
  for (std::size_t bit = 0; bit < std::size(StopRuleNames); ++bit) {
    if (OptionalStopRules & (1u << bit)) stop.call<void>("push", std::string(StopRuleNames[bit]));
  }
  choices.set("stop", stop);
  return choices;
}

// The groups' colours of the surface, as CSS colours, index 1..9 (0: black): the window's or the
// colour-blind-safe ones; `letters` the colours of the letters on them.
val GroupColors(bool colourBlind, bool letters) {
  const GroupPalette& palette = colourBlind ? ColourBlindPalette : WindowPalette;
  val colors = val::array();
  colors.call<void>("push", std::string("#000000"));
  for (int g = 1; g <= GroupTotal; ++g) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x",
                  static_cast<unsigned>((letters ? palette.Font[g] : palette.Brush[g]) & 0xFFFFFF));
    colors.call<void>("push", std::string(text));
  }
  return colors;
}

// What each setting takes, as the refusals word it.
val SettingRanges() {
  val ranges = val::object();
  for (const std::string_view name : SettingNames) {
    ranges.set(std::string(name), SettingRange(name));
  }
  return ranges;
}

// What the page says when the browser would not keep the run's CSV.
constexpr const char* CsvRefused =
    "the run's CSV could not be kept whole, so the run stopped: the browser refused more memory "
    "for it";

// The CSV's chunks to a page's function: it is called with a view of the module's memory, which
// it must copy, returns whether it kept it, and must not throw.
CsvSink SinkOf(val csv) {
  return [csv = std::move(csv)](const char* bytes, std::size_t size) {
    return csv(emscripten::typed_memory_view(size, reinterpret_cast<const unsigned char*>(bytes)))
        .as<bool>();
  };
}

// A whole run, undrawn: {csvBytes, summary}, or {error} when its CSV could not be kept whole.
val Run(const val& pairs, const std::string& seed, const val& csv) {
  const ModelSettings settings = Guarded([&] { return PageSettings(Assignments(pairs)); });
  val out = val::object();
  try {
    const PageRunResult result =
        RunForPage(settings, studies::ParseSeed(seed, "seed"), SinkOf(csv));
    out.set("csvBytes", static_cast<double>(result.CsvBytes));
    out.set("summary", result.Summary);
  } catch (const CsvWriteError&) {
    out.set("error", std::string(CsvRefused));
  }
  return out;
}

SurfaceView ViewOf(double scale, bool colourBlind) {
  return {scale, colourBlind};
}

PageSession* NewSession(const val& pairs, const std::string& seed, const val& csv, double scale,
                        bool colourBlind) {
  return Guarded([&] {
    return new PageSession(PageSettings(Assignments(pairs)), studies::ParseSeed(seed, "seed"),
                           SinkOf(csv), ViewOf(scale, colourBlind));
  });
}

// The iterations played, or -1 when the browser would not keep the CSV (csvRefused says why).
int AdvanceOf(PageSession& session, int iterations, bool toRoundEnd) {
  return Guarded([&] {
    try {
      return session.Advance(iterations, toRoundEnd);
    } catch (const CsvWriteError&) {
      return -1;
    }
  });
}

// The CSV's size once its last bytes are handed over, or -1 as for AdvanceOf.
double CloseCsvOf(PageSession& session) {
  try {
    return static_cast<double>(session.CloseCsv());
  } catch (const CsvWriteError&) {
    return -1;
  }
}

// {size, rects: Int32Array, pixels: Uint8Array}, copies the page can keep.
val FrameValue(const SurfaceFrame& frame) {
  val out = val::object();
  out.set("size", frame.Size);
  out.set("rects", val::global("Int32Array")
                       .new_(emscripten::typed_memory_view(frame.Rects.size(), frame.Rects.data()))
                       .call<val>("slice"));
  out.set("pixels", val::global("Uint8Array")
                        .new_(emscripten::typed_memory_view(frame.Rgba.size(), frame.Rgba.data()))
                        .call<val>("slice"));
  return out;
}

val FrameOf(PageSession& session) {
  return FrameValue(session.TakeFrame());
}

// The starting picture of the settings' population, with `drawn` false where the settings do
// not have the window's 100 agents.
val StartingFrameOf(const val& pairs, double scale, bool colourBlind) {
  bool drawn = false;
  const ModelSettings settings = Guarded([&] { return PageSettings(Assignments(pairs)); });
  val out = FrameValue(StartingFrame(settings, ViewOf(scale, colourBlind), drawn));
  out.set("drawn", drawn);
  return out;
}

val CountsOf(const PageSession& session) {
  val counts = val::array();
  for (const int count : session.Counts()) counts.call<void>("push", count);
  return counts;
}

// Why a run ended, in words, from the stop rules that the summary names ("steady+round-limit").
std::string StopWordsOf(const val& pairs, const std::string& rules) {
  const std::optional<unsigned> bits = ParseStopRules(rules);
  if (!bits) return rules;
  return studies::StopRulesInWords(Guarded([&] { return PageSettings(Assignments(pairs)); }),
                                   *bits);
}

PageStudy* NewStudy(const val& pairs, const std::string& vary, const std::string& runs,
                    const std::string& seed) {
  return Guarded([&] { return new PageStudy(Assignments(pairs), vary, runs, seed); });
}

// The command's message for "Many runs" that `batch` or `sweep` refuses, or the page's for more
// runs than it keeps; empty for what it takes.
std::string StudyMessage(const val& pairs, const std::string& vary, const std::string& runs,
                         const std::string& seed) {
  try {
    PageStudy(Assignments(pairs), vary, runs, seed);
    return {};
  } catch (const std::exception& error) {
    return studies::MessageText(error.what());
  }
}

val RunsWonOf(const PageStudy& study) {
  val won = val::array();
  for (const std::uint64_t runs : study.RunsWon())
    won.call<void>("push", static_cast<double>(runs));
  return won;
}

std::string GroupNameOf(int group) {
  return studies::GroupName(group);
}

}  // namespace

EMSCRIPTEN_BINDINGS(zantrel) {
  emscripten::function(
      "version", emscripten::optional_override([] { return std::string(zantrel::Version()); }));
  emscripten::function("settingsMessage", &SettingsMessageOf);
  emscripten::function("seedMessage", &SeedMessage);
  emscripten::function("settingTexts", &SettingTexts);
  emscripten::function("settingRanges", &SettingRanges);
  emscripten::function("settingNames", &SettingNamesOf);
  emscripten::function("settingChoices", &SettingChoices);
  emscripten::function("groupColors", &GroupColors);
  emscripten::function("run", &Run);
  emscripten::function("groupName", &GroupNameOf);
  emscripten::function("stopWords", &StopWordsOf);
  emscripten::function("csvRefused",
                       emscripten::optional_override([] { return std::string(CsvRefused); }));
  emscripten::function("startingFrame", &StartingFrameOf);
  emscripten::class_<PageSession>("PageSession")
      .constructor(&NewSession, emscripten::allow_raw_pointers())
      .function("advance", &AdvanceOf)
      .function("end", &PageSession::End)
      .function("ended", &PageSession::Ended)
      .function("endedEarly", &PageSession::EndedEarly)
      .function("round", &PageSession::Round)
      .function("iteration", &PageSession::Iteration)
      .function("roundsCompleted", &PageSession::RoundsCompleted)
      .function("drawn", &PageSession::Drawn)
      .function("frame", &FrameOf)
      .function("nativeFrame", emscripten::optional_override([](const PageSession& session) {
                  return FrameValue(session.NativeFrame());
                }))
      .function("setView", emscripten::optional_override(
                               [](PageSession& session, double scale, bool colourBlind) {
                                 session.SetView(ViewOf(scale, colourBlind));
                               }))
      .function("watchIterations", &PageSession::WatchIterations)
      .function("closeCsv", &CloseCsvOf)
      .function("summary", &PageSession::Summary)
      .function("counts", &CountsOf)
      .function("figure", &PageSession::FigureJson)
      .function("iterationView", &PageSession::IterationJson);
  emscripten::function("studyMessage", &StudyMessage);
  emscripten::function("studyVariableNames", emscripten::optional_override([] {
                         return NameList(studies::StudyVariableNames());
                       }));
  emscripten::class_<PageStudy>("PageStudy")
      .constructor(&NewStudy, emscripten::allow_raw_pointers())
      .function("sweep", &PageStudy::Sweep)
      .function("jobs", emscripten::optional_override([](const PageStudy& study) {
                  return static_cast<double>(study.JobCount());
                }))
      .function("outcome", emscripten::optional_override([](const PageStudy& study, double at) {
                  return Bytes(
                      Guarded([&] { return study.OutcomeBytes(static_cast<std::int64_t>(at)); }));
                }))
      .function("add",
                emscripten::optional_override([](PageStudy& study, double at, const val& bytes) {
                  return static_cast<double>(Guarded(
                      [&] { return study.Add(static_cast<std::int64_t>(at), BytesText(bytes)); }));
                }))
      .function("csv",
                emscripten::optional_override([](const PageStudy& study) { return study.Csv(); }))
      .function("table", &PageStudy::Table)
      .function("figure", &PageStudy::FigureJson)
      .function("runsWon", &RunsWonOf);
}
