#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "study_error.hpp"
#include "study_request.hpp"
#include "text_fields.hpp"
#include "usage_error.hpp"

namespace zantrel::cli {

// The command line translates options into calls of the studies library and its results into
// text and exit codes; its types and helpers (ParseSeed, ParseScenario, ParsePositive) are used
// here as they are.
using namespace zantrel::studies;
// The files it writes and its progress are shared with the Python module (outputs/).
using namespace zantrel::outputs;

inline constexpr int UsageExitCode = 2;

// What a refused system seed tells the user to do instead.
inline constexpr std::string_view SeedRemedy = "give one with --seed";

// The exit code that an error ends the program with: UsageExitCode for bad input (a UsageError
// of the command line or a StudyError of the library), 1 for anything else.
int ExitCodeOf(const std::exception& error);

// "K/N", with N from 1 and K from 1 to N.
StudyShard ParseShard(const std::string& text);

// The name of a file that the option `what` writes. An empty name is refused rather than taken
// for "no file", so that an unset shell variable cannot silently send the data elsewhere.
std::string ParseFileName(const std::string& text, const std::string& what);

// What each update rule of the model does, for the help of the commands that run it.
std::string UpdateRulesHelp();

}  // namespace zantrel::cli
