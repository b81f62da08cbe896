#include "csv_recorder.hpp"

namespace zantrel {

CsvRecorder::CsvRecorder(std::FILE* out, bool agents, bool payoffs)
    : out_(out), agents_(agents), payoffs_(payoffs) {}

void CsvRecorder::RunBegun(const Population& population, const RunState&) {
  std::fputs("round", out_);
  for (int s = 1; s <= StrategyTotal; ++s) std::fprintf(out_, ",s%d", s);
  if (agents_) {
    for (int a = 1; a <= population.Agents(); ++a) std::fprintf(out_, ",a%d", a);
  }
  if (payoffs_) {
    for (int a = 1; a <= population.Agents(); ++a) std::fprintf(out_, ",p%d", a);
  }
  std::fputc('\n', out_);
  WriteRow(0, population, nullptr);
}

void CsvRecorder::RoundShown(const Population& population, const RunState& state) {
  WriteRow(state.Round, population, &state);
}

void CsvRecorder::WriteRow(int round, const Population& population, const RunState* state) {
  std::fprintf(out_, "%d", round);
  for (int s = 1; s <= StrategyTotal; ++s) std::fprintf(out_, ",%d", population.StrategyCount[s]);
  if (agents_) {
    for (int a = 1; a <= population.Agents(); ++a) {
      std::fprintf(out_, ",%d", population.AgentStrategy[a]);
    }
  }
  if (payoffs_) {
    // Row 0 comes before any round, so its payoff fields stay empty.
    for (int a = 1; a <= population.Agents(); ++a) {
      if (state) {
        std::fprintf(out_, ",%.17g", state->Payoff[a]);
      } else {
        std::fputc(',', out_);
      }
    }
  }
  std::fputc('\n', out_);
}

}  // namespace zantrel
