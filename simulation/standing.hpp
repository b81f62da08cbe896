#pragma once

#include <array>
#include <cstdint>

#include "strategy.hpp"

namespace zantrel {

// The standing thresholds, level 1..4: a level's gift amount less a tolerance, which is tight in
// the first iteration of a round and loose afterwards.
inline constexpr OneBased<double, StandingLevelTotal> FirstIterationThreshold = {
    0.0, 2.49999, 4.99999, 7.49999, 9.99999};
inline constexpr OneBased<double, StandingLevelTotal> LaterIterationThreshold = {0.0, 2.4, 4.9, 7.4,
                                                                                 9.9};

// The levels whose later-iteration threshold a total reaches. The thresholds rise with the level,
// so these are levels 1..n for some n, held as a one in each of the bytes 0..n-1: adding the
// words of up to eight agents counts, in byte l-1, how many of them reach level l, and no byte
// carries into the next.
constexpr std::uint32_t ReachedLevels(double total) {
  constexpr std::array<std::uint32_t, StandingLevelTotal + 1> levels = {
      0x00000000u, 0x00000001u, 0x00000101u, 0x00010101u, 0x01010101u};
  return levels[(total >= LaterIterationThreshold[1]) + (total >= LaterIterationThreshold[2]) +
                (total >= LaterIterationThreshold[3]) + (total >= LaterIterationThreshold[4])];
}
static_assert(MaxRecipients < 256, "a byte counts the recipients that reach a level");

}  // namespace zantrel
