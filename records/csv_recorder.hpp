#pragma once

#include <cstdio>

#include "run_observer.hpp"

namespace zantrel {

// Writes the CSV of a run: row 0 after the set-up, then one row per round after its mutation.
class CsvRecorder : public RunObserver {
 public:
  CsvRecorder(std::FILE* out, bool agents, bool payoffs);
  void RunBegun(const Population& population, const RunState& state) override;
  void RoundShown(const Population& population, const RunState& state) override;

 private:
  void WriteRow(int round, const Population& population, const RunState* state);

  std::FILE* out_;
  bool agents_;
  bool payoffs_;
};

}  // namespace zantrel
