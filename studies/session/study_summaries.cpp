#include "study_summaries.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "invasion_table.hpp"
#include "outcome_codec.hpp"
#include "outcome_row.hpp"
#include "study_error.hpp"
#include "sweep_table_spool.hpp"
#include "table_text.hpp"

namespace zantrel::studies {

namespace {

// A row as it is kept until the points are summarized: when it was read, whether its study is
// named, the first seed of a study of independent seeds, the key of its settings and its
// outcome.
struct KeptRow {
  std::uint64_t Read = 0;
  bool Named = true;
  std::optional<std::uint64_t> IndependentFrom;
  std::string_view Key;
  std::string_view Outcome;
};

// The bytes: read (8), named (1), independent (1), first seed (8), the key's size (4), the key,
// the outcome.
constexpr std::size_t KeyAt = 8 + 1 + 1 + 8 + 4;

std::string KeptRowBytes(std::uint64_t read, const StudyRow& row) {
  const std::string& key = row.Study->Key;
  const auto size = static_cast<std::uint32_t>(key.size());
  const std::uint64_t first = row.IndependentFrom.value_or(0);
  std::string bytes(KeyAt, '\0');
  std::memcpy(bytes.data(), &read, sizeof read);
  bytes[8] = row.Study->Named ? 1 : 0;
  bytes[9] = row.IndependentFrom ? 1 : 0;
  std::memcpy(bytes.data() + 10, &first, sizeof first);
  std::memcpy(bytes.data() + 18, &size, sizeof size);
  bytes += key;
  AppendOutcome(bytes, row.Outcome, false);
  return bytes;
}

KeptRow KeptRowOf(std::string_view bytes) {
  KeptRow row;
  std::uint32_t size = 0;
  std::uint64_t first = 0;
  std::memcpy(&row.Read, bytes.data(), sizeof row.Read);
  row.Named = bytes[8] != 0;
  std::memcpy(&first, bytes.data() + 10, sizeof first);
  if (bytes[9] != 0) row.IndependentFrom = first;
  std::memcpy(&size, bytes.data() + 18, sizeof size);
  row.Key = bytes.substr(KeyAt, size);
  row.Outcome = bytes.substr(KeyAt + size);
  return row;
}

// More points than the ordered pairs of every strategy are no invasion study's, whose table needs
// them all; a sweep's table of more is kept in scratch.
constexpr std::size_t MostInvasionPoints = StrategyTotal * (StrategyTotal - 1);

}  // namespace

StudySummaries::StudySummaries(ScratchStreams scratch, std::size_t memory)
    : scratch_(scratch), coverage_(scratch, memory), rows_(scratch, memory) {}

void StudySummaries::Add(const std::string& file, const StudyRow& row) {
  kind_.Check(file, row, "summarize");
  coverage_.Add(file, row);
  // Older batches, of point -1, before every point.
  rows_.Add(static_cast<std::uint64_t>(row.Point + 1), KeptRowBytes(read_++, row));
}

void StudySummaries::VisitPoints(const std::function<void(const PointSummary&, bool named,
                                                          std::uint64_t firstRead)>& visit) const {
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
  rows_.Visit([&](std::uint64_t key, std::string_view bytes) {
    const auto index = static_cast<std::int64_t>(key) - 1;
    if (!point.empty() && point.front().Summary.Point != index) flush();
    const KeptRow row = KeptRowOf(bytes);
    // Rows of the same settings under another seeds rule or first seed are another study's.
    auto study = std::find_if(point.begin(), point.end(), [&](const Study& study) {
      return study.Key == row.Key && study.Summary.IndependentFrom == row.IndependentFrom;
    });
    if (study == point.end()) {
      point.push_back(
          {row.Read,
           std::string(row.Key),
           row.Named,
           {index, row.Named ? SettingsOfKey(row.Key) : ModelSettings{}, {}, row.IndependentFrom}});
      study = point.end() - 1;
    }
    study->FirstRead = std::min(study->FirstRead, row.Read);
    std::string_view outcome = row.Outcome;
    study->Summary.Statistics.Add(TakeOutcome(outcome));
  });
  flush();
}

std::vector<PointSummary> StudySummaries::SortedPoints() const {
  std::vector<PointSummary> points;
  VisitPoints([&](const PointSummary& point, bool, std::uint64_t) { points.push_back(point); });
  return points;
}

std::vector<std::string> StudySummaries::Warnings() const {
  std::vector<std::string> warnings = coverage_.Problems();
  if (kind_.Sweep()) {
    std::vector<PointSummary> points;
    bool many = false;
    VisitPoints([&](const PointSummary& point, bool, std::uint64_t) {
      if (points.size() > MostInvasionPoints) {
        many = true;
      } else {
        points.push_back(point);
      }
    });
    if (const auto invasion = many ? std::nullopt : InvasionTableIfAny(points)) {
      warnings.insert(warnings.end(), invasion->Warnings.begin(), invasion->Warnings.end());
    }
  }
  return warnings;
}

void StudySummaries::WriteTable(std::ostream& out) const {
  if (read_ == 0) {
    throw StudyError("no runs to summarize: the CSVs hold only their header");
  }
  if (kind_.Sweep()) {
    // A table of many points goes to scratch as it is made, rather than held whole.
    std::vector<PointSummary> held;
    std::unique_ptr<std::iostream> scratch;
    std::unique_ptr<SweepTableSpool> spool;
    VisitPoints([&](const PointSummary& point, bool, std::uint64_t) {
      if (spool) {
        spool->Add(point);
        return;
      }
      held.push_back(point);
      if (held.size() <= MostInvasionPoints || !scratch_) return;
      scratch = scratch_();
      spool = std::make_unique<SweepTableSpool>(*scratch);
      for (const PointSummary& earlier : held) spool->Add(earlier);
      std::vector<PointSummary>().swap(held);
    });
    if (spool) {
      spool->Write(out);
    } else if (const auto invasion = InvasionTableIfAny(held)) {
      out << InvasionTableText(*invasion);
    } else {
      out << SweepTableText(SweepTableOf(held));
    }
    return;
  }
  // Batches: each study in the order first read.
  struct Batch {
    PointSummary Summary;
    bool Named;
    std::uint64_t FirstRead;
  };
  std::vector<Batch> studies;
  VisitPoints([&](const PointSummary& point, bool named, std::uint64_t firstRead) {
    studies.push_back({point, named, firstRead});
  });
  std::stable_sort(studies.begin(), studies.end(),
                   [](const Batch& a, const Batch& b) { return a.FirstRead < b.FirstRead; });
  if (studies.size() > 1) {
    out << "The rows belong to " << studies.size()
        << " studies with different settings; each is summarized on its own.\n\n";
  }
  for (std::size_t k = 0; k < studies.size(); ++k) {
    if (k > 0) out << "\n";
    out << (studies[k].Named ? "study: " + StudyDescription(studies[k].Summary.Settings) + "\n"
                             : std::string("study: not named by its rows (an older CSV)\n"));
    out << SummaryTableText(SummaryTableOf(studies[k].Summary.Statistics));
  }
}

std::string StudySummaries::Table() const {
  std::ostringstream out;
  WriteTable(out);
  return out.str();
}

}  // namespace zantrel::studies
