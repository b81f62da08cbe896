#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace zantrel::studies {

// An estimate and its bootstrap 95 % interval; not a number where the outcome has no variance.
struct IndexEstimate {
  double Value = std::numeric_limits<double>::quiet_NaN();
  double Low = std::numeric_limits<double>::quiet_NaN();
  double High = std::numeric_limits<double>::quiet_NaN();
};

// A setting's first-order index S_i (the share of the outcome's variance that it explains alone)
// and its total-order index ST_i (with all its interactions).
struct SettingIndices {
  IndexEstimate First;
  IndexEstimate Total;
};

struct SobolIndices {
  double Variance = 0;  // of the outcome over the A and B points
  std::vector<SettingIndices> Settings;
};

// The bootstrap: this many resamples of the base points, drawn from this seed, so that the same
// study gives the same intervals everywhere.
inline constexpr int BootstrapResamples = 1000;
inline constexpr std::uint64_t BootstrapSeed = 2010;

// The first- and total-order Sobol indices of an outcome over the points of a Saltelli design of
// `settings` settings, `values` holding the outcome at every point in the design's layout (base
// point by base point: A, A_B^1, ..., A_B^k, B; see SaltelliPlaceOf). With N base points and V the
// variance of f over the 2N points of A and B:
//   S_i  = (1/N) sum_j f(B)_j (f(A_B^i)_j - f(A)_j) / V          (Saltelli et al. 2010)
//   ST_i = (1/2N) sum_j (f(A)_j - f(A_B^i)_j)^2 / V               (Jansen 1999)
// The intervals are the 2.5 % and 97.5 % percentiles (nearest rank) of the indices over
// `resamples` bootstrap resamples of the N base points. Throws StudyError when `values` is not
// N x (k + 2) long for some N >= 2.
SobolIndices EstimateSobolIndices(const std::vector<double>& values, std::size_t settings,
                                  int resamples = BootstrapResamples,
                                  std::uint64_t seed = BootstrapSeed);

}  // namespace zantrel::studies
