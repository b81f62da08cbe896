// The reader of a study's description on any text: it either gives the experiment file the
// description holds, which the experiment reader then takes or refuses, or refuses the text with
// a StudyError.

#include <cstddef>
#include <cstdint>
#include <string>

#include "description_reader.hpp"
#include "experiment_file.hpp"
#include "study_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const auto read = zantrel::studies::ReadStudyDescription(text, "fuzz.json");
    zantrel::studies::ParseExperiment(read.Experiment, "fuzz.json");
  } catch (const zantrel::studies::StudyError&) {
  }
  return 0;
}
