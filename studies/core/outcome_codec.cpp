/*
 * Turns a run's outcome into a flat string of bytes and back. AppendOutcome and TakeOutcome walk
 * the same fields in the same order; no byte names its field, so a change to one side must be
 * mirrored in the other. Appending grows the caller's string, while taking shortens the caller's
 * view from the front, which lets several values be read in turn from one message. Whatever
 * follows an outcome stays in the view for the caller to deal with.
 */
#include "outcome_codec.hpp"

#include <stdexcept>
#include "extended_bits.hpp"

namespace zantrel::studies {

namespace {

// Little-endian, whatever the host: the ranks of a study may run on different machines.
template <class Number>
void Append(std::string& bytes, Number value) {
  const auto bits = static_cast<std::uint64_t>(value);
  // The lowest byte goes first: a 32-bit 258 becomes the bytes 2, 1, 0, 0.
  for (std::size_t k = 0; k < sizeof(Number); ++k) {
    bytes += static_cast<char>((bits >> (8 * k)) & 0xFF);
  }
}

template <class Number>
Number Take(std::string_view& bytes) {
  // Checked before anything is read, so a throw here leaves the view where it was.
  if (bytes.size() < sizeof(Number)) throw std::runtime_error("an outcome message ends early");
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < sizeof(Number); ++k) {
    // The step through unsigned char matters: where char is signed, a byte of 0x80 or more would
    // be sign-extended and set all the higher bits.
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
  }
  bytes.remove_prefix(sizeof(Number));
  return static_cast<Number>(bits);
}

template <std::size_t Size>
void AppendCounts(std::string& bytes, const std::array<AgentTally, Size>& counts) {
  // Counts are indexed from 1, so slot 0 is not sent, and TakeCounts leaves it untouched.
  for (std::size_t k = 1; k < Size; ++k) Append(bytes, counts[k]);
}

template <std::size_t Size>
void TakeCounts(std::string_view& bytes, std::array<AgentTally, Size>& counts) {
  for (std::size_t k = 1; k < Size; ++k) counts[k] = Take<AgentTally>(bytes);
}

// A measure as a presence byte and, when present, its bits.
void AppendMeasure(std::string& bytes, const std::optional<double>& value) {
  Append(bytes, static_cast<std::uint8_t>(value.has_value()));
  // The bits are copied, not converted to text, so the double comes back exactly; an absent
  // measure takes one byte, a present one nine.
  if (value) Append(bytes, BitCast<std::uint64_t>(*value));
}

std::optional<double> TakeMeasure(std::string_view& bytes) {
  const auto present = Take<std::uint8_t>(bytes);
  if (present > 1) throw std::runtime_error("an outcome message holds no valid measure");
  if (!present) return std::nullopt;
  return BitCast<double>(Take<std::uint64_t>(bytes));
}

// A count of rows, checked against what is left before anything is allocated for them.
std::size_t TakeRowCount(std::string_view& bytes, std::size_t smallestRow) {
  const std::uint64_t rows = Take<std::uint64_t>(bytes);
  // Dividing what is left avoids the overflow that rows * smallestRow could run into with a
  // corrupt count. With 40 bytes left and rows of at least 8, up to 5 rows pass.
  if (rows > bytes.size() / smallestRow) throw std::runtime_error("an outcome message ends early");
  return static_cast<std::size_t>(rows);
}

}  // namespace

void AppendWhole(std::string& bytes, std::uint64_t value) {
  Append(bytes, value);
}

std::uint64_t TakeWhole(std::string_view& bytes) {
  return Take<std::uint64_t>(bytes);
}

void AppendOutcome(std::string& bytes, const RunOutcome& outcome, bool rounds) {
  Append(bytes, outcome.Seed);
  Append(bytes, static_cast<std::uint32_t>(outcome.Rounds));
  Append(bytes, static_cast<std::uint32_t>(outcome.StopRules));
  Append(bytes, static_cast<std::uint32_t>(outcome.Agents));
  AppendCounts(bytes, outcome.GroupCount);
  AppendCounts(bytes, outcome.StrategyCount);
  // A sampled round's chances, which its summary reads too.
  AppendMeasure(bytes, outcome.Sampled ? std::optional(outcome.Sampled->Gain) : std::nullopt);
  // Loss has no presence byte of its own: the one written for Gain covers both, and the reader
  // takes Loss only after finding a Gain.
  if (outcome.Sampled) Append(bytes, BitCast<std::uint64_t>(outcome.Sampled->Loss));
  if (!rounds) {
    // Three row counts of zero stand for the three tables, so the reader needs no flag to know
    // they were left out.
    for (int part = 0; part < 3; ++part) Append(bytes, std::uint64_t{0});
    return;
  }
  Append(bytes, static_cast<std::uint64_t>(outcome.Trajectory.size()));
  for (const auto& counts : outcome.Trajectory) AppendCounts(bytes, counts);
  Append(bytes, static_cast<std::uint64_t>(outcome.Measures.size()));
  for (const auto& round : outcome.Measures) {
    for (const auto& value : round) AppendMeasure(bytes, value);
  }
  Append(bytes, static_cast<std::uint64_t>(outcome.StrategyTrajectory.size()));
  for (const auto& counts : outcome.StrategyTrajectory) AppendCounts(bytes, counts);
}

RunOutcome TakeOutcome(std::string_view& bytes) {
  RunOutcome outcome;
  outcome.Seed = Take<std::uint64_t>(bytes);
  outcome.Rounds = static_cast<int>(Take<std::uint32_t>(bytes));
  outcome.StopRules = Take<std::uint32_t>(bytes);
  outcome.Agents = static_cast<int>(Take<std::uint32_t>(bytes));
  TakeCounts(bytes, outcome.GroupCount);
  TakeCounts(bytes, outcome.StrategyCount);
  if (const std::optional<double> gain = TakeMeasure(bytes)) {
    outcome.Sampled = StepChances{*gain, BitCast<double>(Take<std::uint64_t>(bytes))};
  }
  outcome.Trajectory.resize(TakeRowCount(bytes, sizeof(AgentTally) * GroupTotal));
  for (auto& counts : outcome.Trajectory) TakeCounts(bytes, counts);
  // A row of measures has no fixed size; its smallest form is one presence byte per measure, all
  // absent.
  outcome.Measures.resize(TakeRowCount(bytes, MeasureTotal));
  for (auto& round : outcome.Measures) {
    for (auto& value : round) value = TakeMeasure(bytes);
  }
  outcome.StrategyTrajectory.resize(TakeRowCount(bytes, sizeof(AgentTally) * StrategyTotal));
  for (auto& counts : outcome.StrategyTrajectory) TakeCounts(bytes, counts);
  // A 32-bit value too large for int has turned negative in the casts above, so it is caught here
  // too.
  if (outcome.Rounds < 0 || outcome.Agents < 1) {
    throw std::runtime_error("an outcome message holds no valid run");
  }
  return outcome;
}

}  // namespace zantrel::studies
