/*
 * Tells a study's description from other text by its first character, and reads back the texts in
 * its "zantrel" object. ReadStudyDescription needs "experiment" and "resume" as strings and throws
 * StudyError without them; what it returns is then copied out of the parsed JSON.
 */
#include "description_reader.hpp"

#include <nlohmann/json.hpp>

#include "study_error.hpp"

namespace zantrel::studies {

bool IsStudyDescription(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
  // Empty or blank text gives npos, which must be ruled out before text[first] is read.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

StudyDescriptionRead ReadStudyDescription(std::string_view text, const std::string& name) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Without exceptions from the parser: a malformed file is the user's, and says so.
  const nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (json.is_discarded()) {
    throw StudyError(name + ": not a study's description: it is no JSON document");
  }
  // Gives a pointer into `json`, or null when a level is absent. contains() comes first because
  // operator[] on a const object needs the key to exist.
  const auto field = [&](const char* key) -> const nlohmann::json* {
    if (!json.is_object() || !json.contains("zantrel") || !json["zantrel"].is_object()) {
      return nullptr;
    }
    const nlohmann::json& made = json["zantrel"];
    return made.contains(key) ? &made[key] : nullptr;
  };
  const nlohmann::json* experiment = field("experiment");
  const nlohmann::json* resume = field("resume");
  if (!experiment || !experiment->is_string() || !resume || !resume->is_string()) {
    throw StudyError(name +
                     ": not a study's description: it has no \"zantrel\" object with the study's "
                     "\"experiment\" and \"resume\", as a study writes beside its CSV");
  }
  StudyDescriptionRead read;
  read.Experiment = experiment->get<std::string>();
  read.Resume = resume->get<std::string>();
  // Optional: a missing or non-array value leaves the list empty, and elements that are not
  // strings are passed over.
  if (const nlohmann::json* versions = field("versions"); versions && versions->is_array()) {
    for (const nlohmann::json& version : *versions) {
      if (version.is_string()) read.Versions.push_back(version.get<std::string>());
    }
  }
  return read;
}

}  // namespace zantrel::studies
