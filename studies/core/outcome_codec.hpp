#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_outcome.hpp"

namespace zantrel::studies {

// Outcomes as bytes, for the messages between the processes of a study: every field written out
// in a fixed width and byte order, so that the outcome read back is the one written, field for
// field, and a message cut short or padded is noticed rather than misread.
// Without `rounds`, the trajectory and what lies beside it are left out (read back as none).
void AppendOutcome(std::string& bytes, const RunOutcome& outcome, bool rounds = true);

// Reads one outcome from the front of `bytes` and moves past it. Throws std::runtime_error when
// the bytes end early or hold values no run can have.
RunOutcome TakeOutcome(std::string_view& bytes);

// A whole number in the same fixed form, for the message headers.
void AppendWhole(std::string& bytes, std::uint64_t value);
std::uint64_t TakeWhole(std::string_view& bytes);

}  // namespace zantrel::studies
