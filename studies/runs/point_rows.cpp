#include "point_rows.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "outcome_codec.hpp"
#include "outcome_row.hpp"

namespace zantrel::studies {

namespace {

// A row as it is kept: when it was read, whether its study is named, the key of its settings and
// its outcome.
struct KeptRow {
  std::uint64_t Read = 0;
  bool Named = true;
  std::string_view Key;
  std::string_view Outcome;
};

std::string KeptRowBytes(std::uint64_t read, const StudyRow& row) {
  const std::string& key = row.Study->Key;
  const auto size = static_cast<std::uint32_t>(key.size());
  std::string bytes(sizeof read + 1 + sizeof size, '\0');
  std::memcpy(bytes.data(), &read, sizeof read);
  bytes[sizeof read] = row.Study->Named ? 1 : 0;
  std::memcpy(bytes.data() + sizeof read + 1, &size, sizeof size);
  bytes += key;
  AppendOutcome(bytes, row.Outcome, false);
  return bytes;
}

KeptRow KeptRowOf(std::string_view bytes) {
  KeptRow row;
  std::uint32_t size = 0;
  std::memcpy(&row.Read, bytes.data(), sizeof row.Read);
  row.Named = bytes[sizeof row.Read] != 0;
  std::memcpy(&size, bytes.data() + sizeof row.Read + 1, sizeof size);
  const std::size_t at = sizeof row.Read + 1 + sizeof size;
  row.Key = bytes.substr(at, size);
  row.Outcome = bytes.substr(at + size);
  return row;
}

}  // namespace

PointRows::PointRows(ScratchStreams scratch, std::size_t memory)
    : sorted_(std::move(scratch), memory) {}

void PointRows::Add(const StudyRow& row) {
  // Older batches, of point -1, come before every point.
  sorted_.Add(static_cast<std::uint64_t>(row.Point + 1), KeptRowBytes(rows_++, row));
}

void PointRows::Visit(const Visitor& visit) const {
  struct Study {
    std::uint64_t FirstRead;
    std::string Key;
    bool Named;
    PointSummary Summary;
  };
  std::vector<Study> point;  // the studies of the point at hand
  const auto flush = [&] {
    std::stable_sort(point.begin(), point.end(),
                     [](const Study& a, const Study& b) { return a.FirstRead < b.FirstRead; });
    for (const Study& study : point) visit(study.Summary, study.Named, study.FirstRead);
    point.clear();
  };
  sorted_.Visit([&](std::uint64_t key, std::string_view bytes) {
    const auto index = static_cast<std::int64_t>(key) - 1;
    if (!point.empty() && point.front().Summary.Point != index) flush();
    const KeptRow row = KeptRowOf(bytes);
    auto study = std::find_if(point.begin(), point.end(),
                              [&](const Study& study) { return study.Key == row.Key; });
    if (study == point.end()) {
      point.push_back({row.Read,
                       std::string(row.Key),
                       row.Named,
                       {index, row.Named ? SettingsOfKey(row.Key) : ModelSettings{}, {}}});
      study = point.end() - 1;
    }
    study->FirstRead = std::min(study->FirstRead, row.Read);
    std::string_view outcome = row.Outcome;
    study->Summary.Statistics.Add(TakeOutcome(outcome));
  });
  flush();
}

}  // namespace zantrel::studies
