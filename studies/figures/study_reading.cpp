/*
 * Reads the study CSVs of a figure row by row, with the trajectory CSV beside them when one is
 * given, and gathers them by point. Read passes each row to Add, where Selected tests it against
 * the --where settings; a row that passes goes to the point store and marks its groups as present,
 * and the rounds of the first study that passes are gathered too. Read has to come before
 * CheckRead, which turns an empty selection into a message, and before VisitPoints, which hands
 * the gathered points on. The text functions at the end serve titles, captions and messages.
 */
#include "study_reading.hpp"

#include <algorithm>

#include "outcome_row.hpp"
#include "study_error.hpp"
#include "summary_table.hpp"
#include "sweep_grid.hpp"
#include "trajectory_walk.hpp"

namespace zantrel::studies {

namespace {

// Whether settings have the value that `--where NAME=VALUE` names: setting it changes nothing.
bool HasValue(const ModelSettings& settings, const SettingAssignment& where) {
  // The value is set on a copy and the settings are compared whole, so it is the settings that
  // must match and not their text. "rounds" goes straight to RoundLimit, and "scenario" is set
  // under the name "start".
  ModelSettings changed = settings;
  const auto& [name, value] = where;
  try {
    if (name == "rounds") {
      changed.RoundLimit = ParsePositive(value, "--where rounds");
    } else {
      SetSetting(changed, name == "scenario" ? "start" : name, value);
    }
  } catch (const SettingError& error) {
    throw StudyError("--where " + name + "=" + value + ": " + error.what());
  }
  return changed == settings;
}

}  // namespace

// The request and the inputs are held by reference, so both must outlive the reading.
StudyReading::StudyReading(const PlotRequest& request, StudyInputs& inputs, ScratchStreams scratch)
    : request_(request), inputs_(inputs), points_(scratch), coverage_(scratch) {
  whereMatched_.assign(request.Where.size(), false);
}

StudyReading::~StudyReading() = default;

void StudyReading::Read() {
  std::unique_ptr<TrajectoryWalk> walk;
  // Settled before any file is opened, so that a measure without trajectories is refused before
  // any row is read.
  if (!request_.Measure.empty()) {
    measure_ = FindTrajectoryMeasure(request_.Measure);
    if (request_.TrajectoriesPath.empty()) {
      throw StudyError("--measure draws a column of the trajectories: give --trajectories FILE");
    }
  }
  if (!request_.TrajectoriesPath.empty()) {
    const StudyInputs::Opened trajectories =
        inputs_.Open(request_.TrajectoriesPath, "trajectory CSV");
    walk = std::make_unique<TrajectoryWalk>(trajectories.Stream, request_.TrajectoriesPath);
  }
  for (const std::string& path : request_.StudyPaths) {
    // Coverage takes the row before --where is asked, so rows that are not selected count there
    // too. One walk carries on through all the study files.
    const auto take = [&](const StudyRow& row) {
      coverage_.Add(path, row);
      Add(path, row, walk.get());
    };
    const StudyInputs::Opened study = inputs_.Open(path, "study CSV");
    ReadStudyRows(study.Stream, study.Name, take);
  }
  if (walk) walk->Finish();
}

void StudyReading::CheckRead() const {
  // The checks go from the general to the particular: nothing read, then a --where that matched
  // nothing, then settings that each matched but never in the same point.
  if (points_.Rows() == 0 && runsRead_ == 0) {
    throw StudyError("no runs to plot: the CSVs hold only their header");
  }
  for (std::size_t k = 0; k < request_.Where.size(); ++k) {
    if (!whereMatched_[k]) {
      const auto& [name, value] = request_.Where[k];
      // at() finds the name, because runs were read by now and the first of them made an entry for
      // each --where. The set is in text order, and a 21st value only serves to show the "...".
      const std::set<std::string>& seen = whereSeen_.at(name);
      std::vector<std::string> shown(seen.begin(), seen.end());
      if (shown.size() > WhereValuesShown) {
        shown.resize(WhereValuesShown);
        shown.emplace_back("...");
      }
      throw StudyError("--where " + name + "=" + value + ": no run of the study has it; " + name +
                       " is " + CommaList(shown) + " in the CSVs");
    }
  }
  if (points_.Rows() == 0) {
    throw StudyError("--where: no point of the sweep has all the settings given together");
  }
}

void StudyReading::VisitPoints(const std::function<void(const PointData&)>& visit) const {
  points_.Visit([&](const PointSummary& summary, bool named, std::uint64_t) {
    // A new identity for each visit, held by a shared pointer, so that a visitor may keep a copy
    // of the point after its call.
    auto study = std::make_shared<StudyIdentity>();
    study->Settings = summary.Settings;
    study->Key = named ? StudyKey(summary.Settings) : std::string("unnamed");
    study->Named = named;
    visit(PointData{std::move(study), summary.Point, summary.Statistics, summary.IndependentFrom});
  });
}

std::vector<int> StudyReading::ShownGroups(const std::vector<bool>& alsoPresent) const {
  std::vector<int> shown;
  for (int g = 1; g <= GroupTotal; ++g) {
    // alsoPresent is indexed by group number: empty, or at least GroupTotal + 1 entries with the
    // first unused.
    if (present_[g] || (!alsoPresent.empty() && alsoPresent[static_cast<std::size_t>(g)])) {
      shown.push_back(g);
    }
  }
  return shown;
}

bool StudyReading::Selected(const StudyRow& row) {
  // Add has already counted the current row, so at the very first row runsRead_ is 1 and the still
  // unset answer is not reused.
  if (runsRead_ > 1 && row.Study->Key == selectedKey_) return selected_;
  selectedKey_ = row.Study->Key;
  selected_ = true;
  for (std::size_t k = 0; k < request_.Where.size(); ++k) {
    const auto& where = request_.Where[k];
    std::set<std::string>& seen = whereSeen_[where.first];
    // One more than is shown, so that the message can say there are more.
    if (seen.size() <= WhereValuesShown) {
      seen.insert(VariableText(row.Study->Settings, where.first));
    }
    // The loop goes on after a setting that fails, since the matches and seen values of the later
    // ones are needed for CheckRead's messages.
    const bool has = HasValue(row.Study->Settings, where);
    whereMatched_[k] = whereMatched_[k] || has;
    selected_ = selected_ && has;
  }
  return selected_;
}

void StudyReading::Add(const std::string& file, const StudyRow& row, TrajectoryWalk* walk) {
  kind_.Check(file, row, "plot");
  if (!kind_.Sweep() && !row.CommonLayout && !request_.Where.empty()) {
    throw StudyError("--where picks points of a sweep, but \"" + file + "\" holds a batch");
  }
  ++runsRead_;
  const bool selected = Selected(row);
  RoundHistograms* histograms = nullptr;
  if (selected) {
    points_.Add(row);
    for (int g = 1; g <= GroupTotal; ++g) present_[g] = present_[g] || row.Outcome.GroupCount[g];
    if (walk) {
      // The first selected row fixes the study whose rounds are gathered; rows of other studies
      // leave histograms null.
      if (!histograms_) {
        histograms_ = std::make_unique<RoundHistograms>(row.Study->Settings.Agents);
        trajectoryKey_ = row.Study->Key;
      }
      // Several points can pass --where at first; only a figure of one point draws rounds,
      // which the figure checks.
      if (trajectoryKey_ == row.Study->Key) histograms = histograms_.get();
    }
  }
  if (walk) {
    // Called for rows that are not selected too, with null targets, so that the walk meets the
    // rows of the studies without a gap.
    walk->Take(row, file, histograms, measure_ ? &*measure_ : nullptr,
               histograms ? &measured_ : nullptr);
  }
}

std::string PointDescription(const PointData& point) {
  return point.Study->Named ? StudyDescription(point.Study->Settings)
                            : std::string("study not named by its rows (an older CSV)");
}

std::string BandGuide() {
  return "Bands, outlined in the group's colour: 5th to 95th percentile of the runs (nearest "
         "rank).";
}

std::string CommaList(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& part : texts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

std::string GroupList(const std::vector<int>& groups) {
  std::string text;
  for (const int g : groups) text += (text.empty() ? "" : ", ") + GroupName(g);
  return text;
}

std::vector<int> HiddenGroups(const std::vector<int>& shown) {
  std::vector<int> hidden;
  for (int g = 1; g <= GroupTotal; ++g) {
    if (std::find(shown.begin(), shown.end(), g) == shown.end()) hidden.push_back(g);
  }
  return hidden;
}

}  // namespace zantrel::studies
