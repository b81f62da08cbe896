/*
 * Reads a study CSV one line at a time and hands each checked row to a callback. ReadOutcomes
 * skips blank and header lines and makes a RowReader for each data line, which ties errors to the
 * input's name and line number. Parse splits the line, checks each field's range, then checks the
 * counts against each other. The first violation throws CsvError and ends the reading.
 */
#include "outcome_reader.hpp"

#include <charconv>
#include <limits>
#include <string_view>
#include <vector>

#include "outcome_row.hpp"
#include "stop_rules.hpp"

namespace zantrel::cli {

namespace {

const std::string HeaderOutline = "run,seed,rounds,stop,g1,...,g9,s1,...,s45";

// The views point into the caller's line, so they hold only while it is unchanged. Empty fields
// are kept: "a,,b" gives three, and a trailing comma adds an empty last one.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

// from_chars stops at the first character that does not fit, so ptr must reach the end: "12x"
// fails, as do a leading space, a plus sign and an overflowing number.
template <class Number>
bool ParseWhole(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && ptr == end;
}

class RowReader {
 public:
  RowReader(const std::string& name, long long line) : name_(name), line_(line) {}

  [[noreturn]] void Fail(const std::string& message) const {
    throw CsvError(name_ + ":" + std::to_string(line_) + ": " + message);
  }

  template <class Number>
  Number Whole(std::string_view text, const std::string& column, Number low, Number high) const {
    Number value{};
    if (!ParseWhole(text, value) || value < low || value > high) {
      Fail(column + " must be a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not \"" + std::string(text) + "\"");
    }
    return value;
  }

  RunOutcome Parse(std::string_view line) const {
    const auto fields = SplitFields(line);
    if (fields.size() != OutcomeFieldCount) {
      Fail("expected " + std::to_string(OutcomeFieldCount) + " fields (" + HeaderOutline +
           "), found " + std::to_string(fields.size()));
    }
    RunOutcome outcome;
    Whole<long long>(fields[0], "run", 0, std::numeric_limits<long long>::max());
    outcome.Seed =
        Whole<std::uint64_t>(fields[1], "seed", 0, std::numeric_limits<std::uint64_t>::max());
    outcome.Rounds = Whole<int>(fields[2], "rounds", 1, std::numeric_limits<int>::max());
    const auto stop = ParseStopRules(fields[3]);
    if (!stop) {
      Fail("unknown stop rules \"" + std::string(fields[3]) +
           "\": use steady, round-limit, uniform-group and uniform-gift, joined by '+'");
    }
    outcome.StopRules = *stop;

    int groupSum = 0;
    for (int g = 1; g <= GroupTotal; ++g) {
      outcome.GroupCount[g] = static_cast<AgentTally>(
          Whole<int>(fields[3 + g], "g" + std::to_string(g), 0, ScenarioAgentCount));
      groupSum += outcome.GroupCount[g];
    }
    // With nine groups, s1 is at index 13 and s45 at 57, the last of the 58 fields that the count
    // check above guarantees.
    for (int s = 1; s <= StrategyTotal; ++s) {
      outcome.StrategyCount[s] = static_cast<AgentTally>(
          Whole<int>(fields[3 + GroupTotal + s], "s" + std::to_string(s), 0, ScenarioAgentCount));
    }
    outcome.Agents = groupSum;
    if (groupSum != ScenarioAgentCount) {
      Fail("the group counts g1..g9 add up to " + std::to_string(groupSum) + ", not " +
           std::to_string(ScenarioAgentCount));
    }
    for (int g = 1; g <= GroupTotal; ++g) {
      int sum = 0;
      // Each group has five consecutive strategies: g = 2 sums s6 to s10.
      for (int s = 5 * g - 4; s <= 5 * g; ++s) sum += outcome.StrategyCount[s];
      if (sum != outcome.GroupCount[g]) {
        Fail("g" + std::to_string(g) + " is " + std::to_string(outcome.GroupCount[g]) +
             " but its strategies s" + std::to_string(5 * g - 4) + "..s" + std::to_string(5 * g) +
             " add up to " + std::to_string(sum));
      }
    }
    return outcome;
  }

 private:
  // A reference, not a copy, so the name must outlive the reader.
  const std::string& name_;
  long long line_;
};

}  // namespace

// Rows ahead of a bad one have already gone to `take` when CsvError is thrown, so a caller that
// wants all or nothing must hold its results back until this returns.
void ReadOutcomes(std::istream& in, const std::string& name,
                  const std::function<void(const RunOutcome&)>& take) {
  const std::string header = OutcomeHeader();
  std::string line;
  long long number = 0;
  bool headerSeen = false;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // written on Windows
    if (line.empty()) continue;
    if (line == header) {
      headerSeen = true;
      continue;
    }
    const RowReader reader(name, number);
    if (!headerSeen) {
      reader.Fail("not a study CSV: its first line must be the header " + HeaderOutline);
    }
    take(reader.Parse(line));
  }
  // getline ends the loop on a read error as well as at the end of the input; testing this first
  // keeps a failed read from being reported as an empty file.
  if (in.bad()) throw CsvError(name + ": cannot be read");
  if (!headerSeen) {
    throw CsvError(name + ": empty, not a study CSV with the header " + HeaderOutline);
  }
}

}  // namespace zantrel::cli
