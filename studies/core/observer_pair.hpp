#pragma once

#include "run_observer.hpp"

namespace zantrel::studies {

// Hands every hand-over point of a run to two observers, the first one first: a run that
// writes its CSV and draws its picture at the same time.
class ObserverPair : public RunObserver {
 public:
  ObserverPair(RunObserver& first, RunObserver& second) : first_(first), second_(second) {}

  void RunBegun(const Population& population, const RunState& state) override {
    first_.RunBegun(population, state);
    second_.RunBegun(population, state);
  }
  void RoundBegun(const Population& population, const RunState& state) override {
    first_.RoundBegun(population, state);
    second_.RoundBegun(population, state);
  }
  void IterationBegun(const Population& population, const RunState& state) override {
    first_.IterationBegun(population, state);
    second_.IterationBegun(population, state);
  }
  void IterationSettled(const Population& population, const RunState& state) override {
    first_.IterationSettled(population, state);
    second_.IterationSettled(population, state);
  }
  void RoundShown(const Population& population, const RunState& state) override {
    first_.RoundShown(population, state);
    second_.RoundShown(population, state);
  }
  void RunEnded(const Population& population, const RunState& state) override {
    first_.RunEnded(population, state);
    second_.RunEnded(population, state);
  }

 private:
  RunObserver& first_;
  RunObserver& second_;
};

}  // namespace zantrel::studies
