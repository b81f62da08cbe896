/*
 * Looks schemes up at run time in the compile-time table, turning a name into an index that the
 * other lookups take.
 */
#include "sampling/sampling_schemes.hpp"

namespace zantrel {

std::span<const std::string_view> SamplingNames() {
  return SamplingSchemes::Names;
}

std::optional<Sampling> FindSampling(std::string_view name) {
  for (std::size_t k = 0; k < SamplingSchemes::Names.size(); ++k) {
    // The match is exact: "thinning" gives index 0, "direct" 1.
    if (SamplingSchemes::Names[k] == name) return Sampling{static_cast<std::uint8_t>(k)};
  }
  return std::nullopt;
}

int SamplingMaxAgents(Sampling sampling) {
  // The index is not range-checked; those from FindSampling always fit.
  return SamplingSchemes::MaxAgents[sampling.Index];
}

std::string_view SamplingLimit(Sampling sampling) {
  return SamplingSchemes::Limits[sampling.Index];
}

}  // namespace zantrel
