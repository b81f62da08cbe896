#pragma once

#include <string>
#include <vector>

#include "study_description.hpp"

namespace zantrel::outputs {

// What a front end that writes a study's files says of it in the study's description: the
// program, its version, how it was asked (the command line's words, or a Python call), and the
// platform: the system and machine it runs on, the compiler that built it and which extended
// arithmetic the model uses.
studies::StudyProvenance ProvenanceOf(const std::string& program, const std::string& version,
                                      std::vector<std::string> command, std::string call = {});

}  // namespace zantrel::outputs
