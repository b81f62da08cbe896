#include "csv_recorder.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace zantrel {

CsvWriteError::CsvWriteError(int error)
    : std::runtime_error("the run's CSV could not be written: " +
                         std::string(std::strerror(error))),
      error_(error) {}

// The callback captures `this`, so the recorder must stay at one address while rounds_ can call
// it.
CsvRecorder::CsvRecorder(std::FILE* out, bool agents, bool payoffs, bool measures)
    : out_(out),
      agents_(agents),
      payoffs_(payoffs),
      measures_(measures),
      rounds_([this](const RoundView& view) { values_ = MeasureValues(MeasureRound(view)); }) {}

void CsvRecorder::RunBegun(const Population& population, const RunState&) {
  std::fputs("round", out_);
  for (int s = 1; s <= StrategyTotal; ++s) std::fprintf(out_, ",s%d", s);
  if (agents_) {
    for (int a = 1; a <= population.Agents(); ++a) std::fprintf(out_, ",a%d", a);
  }
  if (payoffs_) {
    for (int a = 1; a <= population.Agents(); ++a) std::fprintf(out_, ",p%d", a);
  }
  if (measures_) {
    for (const std::string_view name : MeasureNames) {
      std::fprintf(out_, ",%.*s", static_cast<int>(name.size()), name.data());
    }
  }
  std::fputc('\n', out_);
  Check();
  WriteRow(0, population, nullptr);
}

// The stream's error flag stays set once a write failed, so one look per row sees every failure.
void CsvRecorder::Check() const {
  if (std::ferror(out_)) throw CsvWriteError(errno != 0 ? errno : EIO);
}

// The measures' bookkeeping runs only when they are asked for.
void CsvRecorder::RoundBegun(const Population& population, const RunState& state) {
  if (measures_) rounds_.RoundBegun(population, state);
}

void CsvRecorder::IterationSettled(const Population& population, const RunState& state) {
  if (measures_) rounds_.IterationSettled(population, state);
}

void CsvRecorder::RoundShown(const Population& population, const RunState& state) {
  if (measures_) rounds_.RoundShown(population, state);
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
  if (measures_) {
    // Row 0 has none; a mean over no agents is empty too.
    for (const auto& value : values_) {
      std::fputc(',', out_);
      if (state && value) std::fputs(DecimalText(*value).c_str(), out_);
    }
  }
  std::fputc('\n', out_);
  Check();
}

}  // namespace zantrel
