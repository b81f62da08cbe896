#pragma once

#include <array>
#include <cstdio>
#include <optional>

#include "round_measures.hpp"
#include "round_view.hpp"
#include "run_observer.hpp"

namespace zantrel {

// Writes the CSV of a run: row 0 after the set-up, then one row per round after its mutation.
class CsvRecorder : public RunObserver {
 public:
  // `measures` adds the round's measures (MeasureNames) after every other column.
  CsvRecorder(std::FILE* out, bool agents, bool payoffs, bool measures = false);
  void RunBegun(const Population& population, const RunState& state) override;
  void RoundBegun(const Population& population, const RunState& state) override;
  void IterationSettled(const Population& population, const RunState& state) override;
  void RoundShown(const Population& population, const RunState& state) override;

 private:
  void WriteRow(int round, const Population& population, const RunState* state);

  std::FILE* out_;
  bool agents_;
  bool payoffs_;
  bool measures_;
  RoundRecorder rounds_;
  std::array<std::optional<double>, MeasureTotal> values_{};
};

}  // namespace zantrel
