/*
 * Derives a seed from the system clock; calls within the same millisecond return equal seeds.
 */
#include "random.hpp"

#include <chrono>

namespace zantrel {

std::uint64_t SeedFromClock() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace zantrel
