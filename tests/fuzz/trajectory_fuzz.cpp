// The trajectory reader on any bytes: a refusal must be a CsvError, and every row it accepts
// must have a round from 0, counts from 0 and the line it was read at.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "trajectory_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  zantrel::studies::TrajectoryReader reader(in, "fuzz-trajectories.csv");
  zantrel::studies::TrajectoryRow row;
  try {
    long long last = 0;
    while (reader.Next(row)) {
      bool sound = row.Round >= 0 && row.Run >= 0 && row.Line > last &&
                   (row.Sweep ? row.Point >= 0 : row.Point == -1);
      for (int g = 1; g <= zantrel::GroupTotal; ++g) sound = sound && row.Count[g] >= 0;
      if (!sound) {
        std::fprintf(stderr, "line %lld is accepted with a value no study writes\n", row.Line);
        std::abort();
      }
      last = row.Line;
    }
  } catch (const zantrel::studies::CsvError&) {
  }
  return 0;
}
