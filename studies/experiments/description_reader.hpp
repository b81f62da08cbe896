#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantrel::studies {

// A study's description (study_description.hpp) read back: the experiment file it holds, which
// makes the study again; what a resume must find the same; the versions that wrote its rows.
struct StudyDescriptionRead {
  std::string Experiment;
  std::string Resume;
  std::vector<std::string> Versions;
};

// Whether a file's text is a description rather than an experiment file: it opens with '{'.
bool IsStudyDescription(std::string_view text);

// Reads a description's text; `name` names it in messages. Throws StudyError for text that is no
// JSON, or JSON that is no study's description.
StudyDescriptionRead ReadStudyDescription(std::string_view text, const std::string& name);

}  // namespace zantrel::studies
