#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zantrel::cli {

// Bad input on the command line. main prints the message and exits with code 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int UsageExitCode = 2;

// A scenario item text ("C_Alt", "5% C_Alts", "C/I_Alt", "5% I_Alt") or its index 0..3.
int ParseScenario(const std::string& text);

// A whole number from 1 up; `what` names the option in the message.
int ParsePositive(const std::string& text, const std::string& what);

// An unsigned 64-bit decimal number.
std::uint64_t ParseSeed(const std::string& text);

// The name of a file that the option `what` writes. An empty name is refused rather than taken
// for "no file", so that an unset shell variable cannot silently send the data elsewhere.
std::string ParseFileName(const std::string& text, const std::string& what);

}  // namespace zantrel::cli
