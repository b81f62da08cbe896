#include "point_rows.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "outcome_row.hpp"

namespace zantrel::studies {

namespace {

// What the statistics take of an outcome, copied as it is (the process reads back what it
// wrote), but for the strategy counts, of which only those above 0 follow, each with its id: a
// run ends with few strategies in play.
struct FinalOutcome {
  std::uint64_t Seed;
  int Rounds;
  unsigned StopRules;
  int Agents;
  OneBased<AgentTally, GroupTotal> GroupCount;
  bool Sampled;  // a sampled round, with its chances
  double Gain, Loss;
};
static_assert(std::is_trivially_copyable_v<FinalOutcome>);

void AppendFinal(std::string& bytes, const RunOutcome& outcome) {
  FinalOutcome final;
  std::memset(&final, 0, sizeof final);  // the padding too: every byte written is known
  final.Seed = outcome.Seed;
  final.Rounds = outcome.Rounds;
  final.StopRules = outcome.StopRules;
  final.Agents = outcome.Agents;
  final.GroupCount = outcome.GroupCount;
  final.Sampled = outcome.Sampled.has_value();
  if (outcome.Sampled) {
    final.Gain = outcome.Sampled->Gain;
    final.Loss = outcome.Sampled->Loss;
  }
  bytes.append(reinterpret_cast<const char*>(&final), sizeof final);
  for (int s = 1; s <= StrategyTotal; ++s) {
    if (outcome.StrategyCount[s] == 0) continue;
    bytes += static_cast<char>(s);
    bytes.append(reinterpret_cast<const char*>(&outcome.StrategyCount[s]), sizeof(AgentTally));
  }
}

void TakeFinal(std::string_view bytes, RunOutcome& outcome) {
  FinalOutcome final{};
  std::memcpy(&final, bytes.data(), sizeof final);
  outcome.Seed = final.Seed;
  outcome.Rounds = final.Rounds;
  outcome.StopRules = final.StopRules;
  outcome.Agents = final.Agents;
  outcome.GroupCount = final.GroupCount;
  outcome.Sampled.reset();
  if (final.Sampled) outcome.Sampled = StepChances{final.Gain, final.Loss};
  outcome.StrategyCount = {};
  for (std::size_t at = sizeof final; at + 1 + sizeof(AgentTally) <= bytes.size();
       at += 1 + sizeof(AgentTally)) {
    AgentTally count = 0;
    std::memcpy(&count, bytes.data() + at + 1, sizeof count);
    outcome.StrategyCount[static_cast<unsigned char>(bytes[at])] = count;
  }
}

// A row as it is kept: when it was read, whether its study is named, its settings' key (or the
// place of that key in the table of keys), the first seed of a study of independent seeds and
// its outcome.
struct KeptRow {
  std::uint64_t Read = 0;
  bool Named = true;
  bool Listed = false;
  std::uint32_t Key = 0;  // the key's place, or its length
  std::optional<std::uint64_t> IndependentFrom;
  std::string_view KeyText;
  std::string_view Outcome;
};

// read (8), flags (1), the key's place or length (4), then the first seed (8) when the flags say
// independent seeds, the key unless listed, the outcome.
constexpr std::size_t HeadBytes = sizeof(std::uint64_t) + 1 + sizeof(std::uint32_t);
constexpr unsigned NamedFlag = 1, ListedFlag = 2, IndependentFlag = 4;

KeptRow KeptRowOf(std::string_view bytes) {
  KeptRow row;
  std::memcpy(&row.Read, bytes.data(), sizeof row.Read);
  const auto flags = static_cast<unsigned char>(bytes[sizeof row.Read]);
  row.Named = (flags & NamedFlag) != 0;
  row.Listed = (flags & ListedFlag) != 0;
  std::memcpy(&row.Key, bytes.data() + sizeof row.Read + 1, sizeof row.Key);
  std::size_t at = HeadBytes;
  if ((flags & IndependentFlag) != 0) {
    std::uint64_t first = 0;
    std::memcpy(&first, bytes.data() + at, sizeof first);
    row.IndependentFrom = first;
    at += sizeof first;
  }
  if (!row.Listed) {
    row.KeyText = bytes.substr(at, row.Key);
    at += row.Key;
  }
  row.Outcome = bytes.substr(at);
  return row;
}

}  // namespace

PointRows::PointRows(ScratchStreams scratch, std::size_t memory)
    : sorted_(std::move(scratch), memory) {}

void PointRows::Add(const StudyRow& row) {
  const std::string& key = row.Study->Key;
  // Rows of one study come together, and most files hold few studies: a key is kept once in the
  // table, up to its size, and the rows name it by its place.
  auto listed = keys_.find(key);
  if (listed == keys_.end() && keys_.size() < ListedKeys) {
    listed = keys_.emplace(key, static_cast<std::uint32_t>(keyTexts_.size())).first;
    keyTexts_.push_back(key);
  }
  const std::uint64_t read = rows_++;
  const bool isListed = listed != keys_.end();
  const std::uint32_t keyField = isListed ? listed->second : static_cast<std::uint32_t>(key.size());
  bytes_.assign(HeadBytes, '\0');
  std::memcpy(bytes_.data(), &read, sizeof read);
  bytes_[sizeof read] =
      static_cast<char>((row.Study->Named ? NamedFlag : 0) | (isListed ? ListedFlag : 0) |
                        (row.IndependentFrom ? IndependentFlag : 0));
  std::memcpy(bytes_.data() + sizeof read + 1, &keyField, sizeof keyField);
  if (row.IndependentFrom) {
    const std::uint64_t first = *row.IndependentFrom;
    bytes_.append(reinterpret_cast<const char*>(&first), sizeof first);
  }
  if (!isListed) bytes_ += key;
  AppendFinal(bytes_, row.Outcome);
  // Older batches, of point -1, come before every point.
  sorted_.Add(static_cast<std::uint64_t>(row.Point + 1), bytes_);
}

void PointRows::Visit(const Visitor& visit) const {
  struct Study {
    std::uint64_t FirstRead;
    std::string Key;
    bool Named;
    PointSummary Summary;
  };
  std::vector<Study> point;  // the studies of the point at hand
  RunOutcome outcome;
  const auto flush = [&] {
    std::stable_sort(point.begin(), point.end(),
                     [](const Study& a, const Study& b) { return a.FirstRead < b.FirstRead; });
    for (const Study& study : point) visit(study.Summary, study.Named, study.FirstRead);
    point.clear();
  };
  sorted_.Visit([&](std::uint64_t place, std::string_view bytes) {
    const auto index = static_cast<std::int64_t>(place) - 1;
    if (!point.empty() && point.front().Summary.Point != index) flush();
    const KeptRow row = KeptRowOf(bytes);
    const std::string_view key = row.Listed ? std::string_view(keyTexts_[row.Key]) : row.KeyText;
    // Rows of the same settings under another seeds rule or first seed are another study's.
    auto study = std::find_if(point.begin(), point.end(), [&](const Study& study) {
      return study.Key == key && study.Summary.IndependentFrom == row.IndependentFrom;
    });
    if (study == point.end()) {
      point.push_back(
          {row.Read,
           std::string(key),
           row.Named,
           {index, row.Named ? SettingsOfKey(key) : ModelSettings{}, {}, row.IndependentFrom}});
      study = point.end() - 1;
    }
    study->FirstRead = std::min(study->FirstRead, row.Read);
    TakeFinal(row.Outcome, outcome);
    study->Summary.Statistics.Add(outcome);
  });
  flush();
}

}  // namespace zantrel::studies
