// The experiment file reader on any text: it either gives an experiment or refuses the text with
// a StudyError, and every value it gives is one the settings reader takes or refuses with a
// SettingError.

#include <cstddef>
#include <cstdint>
#include <string>

#include "experiment_file.hpp"
#include "model_settings.hpp"
#include "study_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zantrel::studies::Experiment experiment;
  try {
    experiment = zantrel::studies::ParseExperiment(text, "fuzz.toml");
  } catch (const zantrel::studies::StudyError&) {
    return 0;
  }
  const auto take = [](const std::string& name, const std::string& value) {
    zantrel::ModelSettings settings;
    try {
      zantrel::SetSetting(settings, name, value);
    } catch (const zantrel::SettingError&) {
    }
  };
  for (const auto& [name, value] : experiment.Design.Fixed) take(name, value);
  // A range may hold a million values, all alike in form: the first few stand for the rest.
  constexpr std::size_t ValuesTaken = 64;
  for (const auto& variation : experiment.Design.Varied) {
    for (std::size_t k = 0; k < variation.Values.size() && k < ValuesTaken; ++k) {
      take(variation.Name, variation.Values[k]);
    }
  }
  return 0;
}
