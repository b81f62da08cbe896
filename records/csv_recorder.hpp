#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "round_measures.hpp"
#include "round_view.hpp"
#include "run_observer.hpp"

namespace zantrel {

// A write of the run's CSV failed (a full disk, memory that ran out): the file is not whole, so
// the run stops there rather than go on to a cut file.
class CsvWriteError : public std::runtime_error {
 public:
  explicit CsvWriteError(int error);
  int Error() const { return error_; }

 private:
  int error_;
};

// Writes the CSV of a run: row 0 after the set-up, then one row per round after its mutation.
// Every row is checked as it is written and a failed one throws CsvWriteError; the owner of
// `out` checks what is still buffered when it flushes or closes it.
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
  void Check() const;

  std::FILE* out_;
  bool agents_;
  bool payoffs_;
  bool measures_;
  RoundRecorder rounds_;
  std::array<std::optional<double>, MeasureTotal> values_{};
};

}  // namespace zantrel
