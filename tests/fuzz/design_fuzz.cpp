// A sweep's options as any front end gives them, one KEY=VALUE a line (design, design_seed,
// seed, order, runs, vary, set): the study is refused with a StudyError or made, and every point
// of a study made is one of its design: settings that the checks take and that read back from
// their key to the same, each varied value inside its interval (a whole number for a whole-number
// setting), the same points when the study is made again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "design_points.hpp"
#include "number_text.hpp"
#include "outcome_row.hpp"
#include "study_error.hpp"
#include "study_request.hpp"

namespace {

using namespace zantrel::studies;

// More points than this are refused or made as any others, but not each checked here: the
// fuzzer keeps to inputs it can check in milliseconds.
constexpr std::int64_t CheckedPoints = 64;

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

StudyRequest RequestOf(std::string_view text) {
  StudyRequest request;
  request.Kind = KindOfStudy::Sweep;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key(line.substr(0, equals));
    const std::string value(line.substr(equals + 1));
    if (key == "design") {
      request.Design = value;
    } else if (key == "design_seed") {
      request.DesignSeed = value;
    } else if (key == "seed") {
      request.Seed = value;
    } else if (key == "order") {
      request.Order = value;
    } else if (key == "runs") {
      request.Runs = value;
    } else if (key == "vary") {
      request.Varied.push_back(value);
    } else if (key == "set") {
      const std::size_t at = value.find('=');
      if (at != std::string::npos)
        request.Fixed.emplace_back(value.substr(0, at), value.substr(at + 1));
    }
  }
  if (!request.Runs) request.Runs = "1";
  return request;
}

// Whether `value`, the text of a point's setting, lies in the interval FROM:TO.
bool Inside(const Variation& variation, const std::string& value) {
  const auto low = zantrel::ParseDecimal(variation.Values[0]);
  const auto high = zantrel::ParseDecimal(variation.Values[1]);
  const auto given = zantrel::ParseDecimal(value);
  if (!low || !high || !given) return false;
  if (IsWholeName(variation.Name) && *given != std::floor(*given)) return false;
  return *low <= *given && *given <= *high;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const StudyRequest request =
      RequestOf(std::string_view(reinterpret_cast<const char*>(data), size));
  RequestedStudy study;
  try {
    study = StudyOf(request);
    if (GridPointCount(study.Definition.Design) > CheckedPoints) return 0;
  } catch (const StudyError&) {
    return 0;
  }
  std::unique_ptr<StudySession> session, again;
  try {
    session = SessionOf(study);
  } catch (const StudyError&) {
    return 0;  // a point whose settings fail their checks, named in the message
  }
  again = SessionOf(study);
  const StudyDesign& design = study.Definition.Design;
  const SweepGrid& grid = session->Grid();
  for (std::int64_t point = 0; point < grid.Count(); ++point) {
    const zantrel::ModelSettings settings = grid.At(point);
    const std::string key = StudyKey(settings);
    if (StudyKey(again->Grid().At(point)) != key)
      Fault("point " + std::to_string(point) + " differs when made again");
    try {
      if (!(SettingsOfKey(key) == settings))
        Fault("the key " + key + " reads back as other settings");
    } catch (const StudyError& error) {
      Fault("the key " + key + " is refused: " + error.what());
    }
    if (design.Sampling.Kind == DesignKind::Grid) continue;
    for (const Variation& variation : design.Varied) {
      const std::string value = VariableText(settings, variation.Name);
      if (!Inside(variation, value)) {
        Fault(variation.Name + "=" + value + " at point " + std::to_string(point) +
              " is outside its interval " + variation.Values[0] + ":" + variation.Values[1]);
      }
    }
  }
  return 0;
}
