#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zantrel::studies {

// FROM, FROM + STEP, ... up to and including TO where it falls on the grid, formed in decimal
// so that 0:0.005:0.05 gives exactly 0, 0.005, ..., 0.05. Throws StudyError for a malformed
// number, a step of 0 or of the wrong sign, or more than `limit` values.
std::vector<std::string> DecimalRange(std::string_view from, std::string_view step,
                                      std::string_view to, std::size_t limit);

}  // namespace zantrel::studies
