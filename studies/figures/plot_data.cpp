#include "plot_data.hpp"

#include "share_interval.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "outcome_reader.hpp"
#include "plot_data_invasion.hpp"
#include "share_interval.hpp"
#include "stop_rules.hpp"
#include "study_coverage.hpp"
#include "study_error.hpp"
#include "study_inputs.hpp"
#include "study_statistics.hpp"
#include "summary_table.hpp"
#include "sweep_grid.hpp"
#include "text_fields.hpp"
#include "trajectory_measure.hpp"

namespace zantrel::studies {

namespace {

using figure::GroupSeries;

// A point (a batch is one point) and the statistics of its runs: the same aggregator as the
// summaries', so the figure and the table count alike.
struct PointData {
  std::shared_ptr<const StudyIdentity> Study;
  std::int64_t Point = -1;
  StudyStatistics Statistics;
};

// Per round and group a histogram of the counts over the runs, for means and percentiles of any
// number of runs in fixed memory. A run that stopped before the last round keeps its final counts
// for the later rounds; they are added at the end from the rounds at which runs stopped.
class RoundHistograms {
 public:
  explicit RoundHistograms(int agents)
      : agents_(agents), width_(agents / MaxBins + 1), bins_(agents / width_ + 1) {}

  void AddRound(int round, const OneBased<int, GroupTotal>& count) {
    Grow(round + 1);
    for (int g = 1; g <= GroupTotal; ++g) {
      present_[g] = present_[g] || count[g] > 0;
      ++observed_[Index(round, g, count[g])];
      observedSum_[SumIndex(round, g)] += static_cast<std::uint64_t>(count[g]);
    }
  }

  // The run's last round and its counts there.
  void EndRun(int last, const OneBased<int, GroupTotal>& count) {
    Grow(last + 2);
    ++runs_;
    ++ended_[static_cast<std::size_t>(last)];
    for (int g = 1; g <= GroupTotal; ++g) {
      ++carriedFrom_[Index(last + 1, g, count[g])];
      carriedSum_[SumIndex(last + 1, g)] += static_cast<std::uint64_t>(count[g]);
    }
  }

  std::uint64_t Runs() const { return runs_; }
  // Whether group g had agents in some round of some run.
  bool Present(int g) const { return present_[g]; }

  // The panel's numbers for the groups in `shown`, rounds 0 to the most rounds any run ran.
  figure::TrajectoryPanel Panel(const std::vector<int>& shown) const {
    figure::TrajectoryPanel panel;
    panel.Runs = static_cast<double>(runs_);
    const int rounds = rounds_ - 1;  // the last slot only collects runs that stopped at the end
    std::vector<std::uint64_t> carried(static_cast<std::size_t>(GroupTotal + 1) * bins_, 0);
    OneBased<std::uint64_t, GroupTotal> carriedSum{};
    std::vector<std::uint64_t> histogram(static_cast<std::size_t>(bins_));
    for (const int g : shown) panel.Groups.push_back({g, GroupName(g), {}, {}, {}});
    std::uint64_t going = runs_;
    for (int round = 0; round < rounds; ++round) {
      panel.Rounds.push_back(round);
      panel.Going.push_back(static_cast<double>(going));
      going -= ended_[static_cast<std::size_t>(round)];
      for (int g = 1; g <= GroupTotal; ++g) {
        for (int bin = 0; bin < bins_; ++bin) {
          carried[static_cast<std::size_t>(g * bins_ + bin)] +=
              carriedFrom_[static_cast<std::size_t>((round * (GroupTotal + 1) + g) * bins_ + bin)];
        }
        carriedSum[g] += carriedSum_[SumIndex(round, g)];
      }
      for (std::size_t k = 0; k < shown.size(); ++k) {
        const int g = shown[k];
        for (int bin = 0; bin < bins_; ++bin) {
          histogram[static_cast<std::size_t>(bin)] =
              observed_[static_cast<std::size_t>((round * (GroupTotal + 1) + g) * bins_ + bin)] +
              carried[static_cast<std::size_t>(g * bins_ + bin)];
        }
        const auto total = static_cast<double>(observedSum_[SumIndex(round, g)] + carriedSum[g]);
        GroupSeries& series = panel.Groups[k];
        series.Mean.push_back(total / static_cast<double>(runs_));
        series.Low.push_back(Percentile(histogram, 5));
        series.High.push_back(Percentile(histogram, 95));
      }
    }
    return panel;
  }

 private:
  // Counts up to about 200 values keep a bin each; more agents share bins of equal width.
  static constexpr int MaxBins = 201;

  std::size_t Index(int round, int group, int count) const {
    return static_cast<std::size_t>((round * (GroupTotal + 1) + group) * bins_ + count / width_);
  }
  static std::size_t SumIndex(int round, int group) {
    return static_cast<std::size_t>(round * (GroupTotal + 1) + group);
  }

  void Grow(int rounds) {
    if (rounds <= rounds_) return;
    rounds_ = rounds;
    const auto slots = static_cast<std::size_t>(rounds_) * (GroupTotal + 1);
    observed_.resize(slots * static_cast<std::size_t>(bins_));
    carriedFrom_.resize(slots * static_cast<std::size_t>(bins_));
    observedSum_.resize(slots);
    carriedSum_.resize(slots);
    ended_.resize(static_cast<std::size_t>(rounds_));
  }

  // The nearest-rank percentile, as the summary table takes it; the middle of a shared bin.
  double Percentile(const std::vector<std::uint64_t>& histogram, int percent) const {
    const std::uint64_t rank = std::max<std::uint64_t>(1, (percent * runs_ + 99) / 100);
    std::uint64_t below = 0;
    for (int bin = 0; bin < bins_; ++bin) {
      below += histogram[static_cast<std::size_t>(bin)];
      if (below >= rank) {
        const int low = bin * width_;
        return std::min(agents_, low + (width_ - 1) / 2);
      }
    }
    return agents_;
  }

  int agents_, width_, bins_;
  int rounds_ = 0;  // slots allocated
  std::uint64_t runs_ = 0;
  std::vector<std::uint64_t> observed_, carriedFrom_;    // [round][group][bin]
  std::vector<std::uint64_t> observedSum_, carriedSum_;  // [round][group]
  std::vector<std::uint64_t> ended_;                     // runs whose last round it is
  OneBased<bool, GroupTotal> present_{};
};

std::string RunName(std::int64_t point, std::int64_t run) {
  return (point >= 0 ? "point " + std::to_string(point) + " " : std::string()) + "run " +
         std::to_string(run);
}

std::string GroupCountsText(const OneBased<int, GroupTotal>& count) {
  std::string text;
  for (int g = 1; g <= GroupTotal; ++g) text += (g > 1 ? "," : "") + std::to_string(count[g]);
  return text;
}

// Walks a trajectory CSV along the rows of the study CSVs: each study row takes the trajectory
// rows of its run, which must be rounds 0, 1, ... up to the rounds it ran and end on its final
// counts. Only the row at hand and the one after it are held.
class TrajectoryWalk {
 public:
  TrajectoryWalk(std::istream& in, const std::string& name) : reader_(in, name) { Advance(); }

  // The rounds of the run of `row`, handed to `histograms` when it is given, and the values of
  // `measure` to `measured` when both are.
  void Take(const StudyRow& row, const std::string& studyFile, RoundHistograms* histograms,
            const TrajectoryMeasure* measure = nullptr, MeasureRounds* measured = nullptr) {
    const std::string& name = reader_.Name();
    const auto run = [&row] { return RunName(row.Point, row.Run); };
    if (!pending_) {
      throw CsvError(name + ": ends before " + run() + " of \"" + studyFile +
                     "\": the trajectory file belongs to another study, or lists fewer runs");
    }
    // A row of the common layout names its point in a batch too (0), where the batch's
    // trajectories have no point column.
    const bool sweep = row.CommonLayout ? pending_->Sweep || row.Point > 0 : row.Sweep;
    const std::int64_t point = row.CommonLayout && !sweep ? -1 : row.Point;
    if (pending_->Sweep != sweep) {
      Fail(std::string("holds the trajectories of ") + (pending_->Sweep ? "a sweep" : "a batch") +
           " but \"" + studyFile + "\" " + (sweep ? "a sweep" : "a batch"));
    }
    if (pending_->Point != point || pending_->Run != row.Run) {
      Fail(RunName(pending_->Point, pending_->Run) + " where the study CSV \"" + studyFile +
           "\" has " + run() +
           " next: the trajectory file belongs to another study, or lists its runs in another "
           "order than the study CSVs as given");
    }
    int expected = 0;
    const int agents = row.Study->Settings.Agents;
    OneBased<int, GroupTotal> last{};
    while (pending_ && pending_->Point == point && pending_->Run == row.Run) {
      if (pending_->Round != expected) {
        Fail(run() + " has round " + std::to_string(pending_->Round) + " where round " +
             std::to_string(expected) + " should come");
      }
      if (expected > row.Outcome.Rounds) {
        Fail(run() + " goes on to round " + std::to_string(expected) + ", but \"" + studyFile +
             "\" says it ran " + std::to_string(row.Outcome.Rounds) +
             " rounds: the trajectory file belongs to another study");
      }
      if (expected > MaxTrajectoryRound) {
        Fail("round " + std::to_string(expected) + ": trajectories of up to " +
             std::to_string(MaxTrajectoryRound) + " rounds can be drawn");
      }
      int sum = 0;
      for (int g = 1; g <= GroupTotal; ++g) sum += pending_->Count[g];
      if (sum != agents) {
        Fail("the group counts g1..g9 add up to " + std::to_string(sum) + ", not " +
             std::to_string(agents) + ", the study's number of agents");
      }
      if (histograms) histograms->AddRound(expected, pending_->Count);
      if (measure && !measure->In(pending_->Extras)) {
        Fail("has no column " + measure->Name + ": write the trajectories with " +
             (measure->Measure >= 0 ? "--measures" : "--strategy-counts"));
      }
      if (measure && measured) {
        if (const std::optional<double> value = measure->ValueIn(*pending_)) {
          measured->Add(expected, *value);
        }
      }
      last = pending_->Count;
      lastLine_ = pending_->Line;
      ++expected;
      Advance();
    }
    if (expected - 1 != row.Outcome.Rounds) {
      throw CsvError(name + ":" + std::to_string(lastLine_) + ": " + run() + " ends at round " +
                     std::to_string(expected - 1) + ", but \"" + studyFile + "\" says it ran " +
                     std::to_string(row.Outcome.Rounds) +
                     " rounds: the trajectory file belongs to another study");
    }
    for (int g = 1; g <= GroupTotal; ++g) {
      if (last[g] != row.Outcome.GroupCount[g]) {
        OneBased<int, GroupTotal> final{};
        for (int h = 1; h <= GroupTotal; ++h) final[h] = row.Outcome.GroupCount[h];
        throw CsvError(name + ":" + std::to_string(lastLine_) + ": " + run() +
                       " ends with the counts " + GroupCountsText(last) + ", but \"" + studyFile +
                       "\" has " + GroupCountsText(final) +
                       ": the trajectory file belongs to another study");
      }
    }
    if (histograms) histograms->EndRun(expected - 1, last);
  }

  // After the last study row: no trajectory rows may be left.
  void Finish() {
    if (pending_) {
      Fail(RunName(pending_->Point, pending_->Run) +
           " is not in the study CSVs, which have ended: the trajectory file belongs to another "
           "study, or lists more runs");
    }
  }

 private:
  void Advance() {
    TrajectoryRow row;
    if (reader_.Next(row)) {
      pending_ = row;
    } else {
      pending_.reset();
    }
  }

  [[noreturn]] void Fail(const std::string& message) const {
    throw CsvError(reader_.Name() + ":" + std::to_string(pending_->Line) + ": " + message);
  }

  TrajectoryReader reader_;
  std::optional<TrajectoryRow> pending_;
  long long lastLine_ = 0;
};

// The settings that can tell points apart, with their texts.
// Whether settings have the value that `--where NAME=VALUE` names: setting it changes nothing.
bool HasValue(const ModelSettings& settings, const SettingAssignment& where) {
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

// The values of a varied setting in the order the figure shows them: by number when all are
// numbers, else in the order of the points.
struct Axis {
  std::string Name;
  std::vector<std::string> Values;
  std::vector<double> Positions;
  bool Categorical = false;

  std::size_t IndexOf(const std::string& value) const {
    return static_cast<std::size_t>(std::find(Values.begin(), Values.end(), value) -
                                    Values.begin());
  }
};

std::optional<double> NumberOf(const std::string& text) {
  if (text.empty()) return {};
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return {};
  return value;
}

Axis AxisOf(const std::string& name, const std::vector<const PointData*>& points) {
  Axis axis{name, {}, {}, false};
  for (const PointData* point : points) {
    const std::string text = VariableText(point->Study->Settings, name);
    if (std::find(axis.Values.begin(), axis.Values.end(), text) == axis.Values.end()) {
      axis.Values.push_back(text);
    }
  }
  std::vector<double> numbers;
  for (const std::string& value : axis.Values) {
    const auto number = NumberOf(value);
    if (!number) {
      axis.Categorical = true;
      break;
    }
    numbers.push_back(*number);
  }
  if (!axis.Categorical) {
    std::vector<std::size_t> order(axis.Values.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
    std::vector<std::string> values;
    for (const std::size_t k : order) {
      values.push_back(axis.Values[k]);
      axis.Positions.push_back(numbers[k]);
    }
    axis.Values = values;
  } else {
    for (std::size_t k = 0; k < axis.Values.size(); ++k) {
      axis.Positions.push_back(static_cast<double>(k));
    }
  }
  return axis;
}

std::string NameList(const std::vector<int>& groups) {
  std::string text;
  for (const int g : groups) text += (text.empty() ? "" : ", ") + GroupName(g);
  return text;
}

// Everything read: the points, and the trajectories of the one point a batch figure shows.
class StudyReading {
 public:
  StudyReading(const PlotRequest& request, StudyInputs& inputs)
      : request_(request), inputs_(inputs) {
    whereMatched_.assign(request.Where.size(), false);
  }

  void Read() {
    std::unique_ptr<TrajectoryWalk> walk;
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
      const auto take = [&](const StudyRow& row) {
        coverage_.Add(path, row);
        Add(path, row, walk.get());
      };
      const StudyInputs::Opened study = inputs_.Open(path, "study CSV");
      ReadStudyRows(study.Stream, study.Name, take);
    }
    if (walk) walk->Finish();
  }

  std::vector<std::string> CoverageProblems() const { return coverage_.Problems(); }

  figure::StudyFigure Figure() const {
    if (points_.empty() && runsRead_ == 0) {
      throw StudyError("no runs to plot: the CSVs hold only their header");
    }
    for (std::size_t k = 0; k < request_.Where.size(); ++k) {
      if (!whereMatched_[k]) {
        const auto& [name, value] = request_.Where[k];
        throw StudyError("--where " + name + "=" + value + ": no run of the study has it; " + name +
                         " is " + Join(whereSeen_.at(name)) + " in the CSVs");
      }
    }
    if (points_.empty()) {
      throw StudyError("--where: no point of the sweep has all the settings given together");
    }
    std::vector<const PointData*> points;
    for (const PointData& point : points_) points.push_back(&point);
    std::sort(points.begin(), points.end(),
              [](const PointData* a, const PointData* b) { return a->Point < b->Point; });

    if (!kind_.Sweep() && points.size() > 1) {
      std::string names;
      for (std::size_t k = 0; k < points.size() && k < 3; ++k) {
        names += (k ? "; " : "") + Description(*points[k]);
      }
      throw StudyError("the CSVs hold runs of " + std::to_string(points.size()) +
                       " studies with different settings (" + names +
                       (points.size() > 3 ? "; ..." : "") + "): plot one study at a time");
    }

    if (kind_.Sweep() && request_.TrajectoriesPath.empty() && !request_.HeatMapGroup) {
      std::vector<PointSummary> summaries;
      for (const PointData* point : points) {
        summaries.push_back({point->Point, point->Study->Settings, point->Statistics});
      }
      if (auto invasion = InvasionFigureOf(summaries)) return std::move(*invasion);
    }

    std::vector<const ModelSettings*> settings;
    for (const PointData* point : points) settings.push_back(&point->Study->Settings);
    std::vector<std::string> varied = DifferingSettings(settings);
    if (kind_.Sweep()) {
      // In the order the sweep varies them: the slowest along the points first, as --vary gave
      // them. With two, the first goes on the x axis, the second across the panels.
      const auto changes = [&](const std::string& name) {
        int count = 0;
        for (std::size_t k = 1; k < points.size(); ++k) {
          count += VariableText(points[k - 1]->Study->Settings, name) !=
                   VariableText(points[k]->Study->Settings, name);
        }
        return count;
      };
      std::vector<std::pair<int, std::string>> ordered;
      for (std::string& name : varied) ordered.emplace_back(changes(name), std::move(name));
      std::stable_sort(ordered.begin(), ordered.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t k = 0; k < varied.size(); ++k) varied[k] = std::move(ordered[k].second);
    }
    if (varied.size() > 2) {
      std::string list;
      for (const std::string& name : varied) {
        list += (list.empty() ? "" : ", ") + name + " (" +
                Plural(AxisOf(name, points).Values.size(), "value") + ")";
      }
      throw StudyError("the sweep varies " + std::to_string(varied.size()) + " settings: " + list +
                       "; a figure shows at most two: fix all but two with "
                       "--where NAME=VALUE, such as --where " +
                       varied.front() + "=" + AxisOf(varied.front(), points).Values.front());
    }
    if (request_.HeatMapGroup && varied.size() != 2) {
      throw StudyError("--group draws the heat map of a sweep of two varied settings, but " +
                       (kind_.Sweep() ? "the sweep varies " + Plural(varied.size(), "setting")
                                      : std::string("the CSVs hold a batch")) +
                       (varied.empty() ? "" : " (" + Join(varied) + ")"));
    }
    if (!request_.TrajectoriesPath.empty() && !varied.empty()) {
      throw StudyError("--trajectories draws the rounds of one point, but the sweep varies " +
                       Join(varied) + ": pick one point with --where NAME=VALUE for each");
    }

    figure::StudyFigure result;
    result.Agents = points.front()->Study->Settings.Agents;
    for (const PointData* point : points) {
      result.Agents = std::max(result.Agents, point->Study->Settings.Agents);
    }
    if (varied.empty()) {
      BatchFigureOf(*points.front(), result);
    } else {
      SweepFigureOf(points, varied, result);
    }
    return result;
  }

 private:
  static std::string Join(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& part : texts) text += (text.empty() ? "" : ", ") + part;
    return text;
  }
  static std::string Join(const std::set<std::string>& texts) {
    return Join(std::vector<std::string>(texts.begin(), texts.end()));
  }

  bool Selected(const StudyRow& row) {
    auto [entry, added] = selected_.try_emplace(row.Study->Key, true);
    if (added) {
      for (std::size_t k = 0; k < request_.Where.size(); ++k) {
        const auto& where = request_.Where[k];
        whereSeen_[where.first].insert(VariableText(row.Study->Settings, where.first));
        const bool has = HasValue(row.Study->Settings, where);
        whereMatched_[k] = whereMatched_[k] || has;
        entry->second = entry->second && has;
      }
    }
    return entry->second;
  }

  void Add(const std::string& file, const StudyRow& row, TrajectoryWalk* walk) {
    kind_.Check(file, row, "plot");
    if (!kind_.Sweep() && !row.CommonLayout && !request_.Where.empty()) {
      throw StudyError("--where picks points of a sweep, but \"" + file + "\" holds a batch");
    }
    ++runsRead_;
    const bool selected = Selected(row);
    RoundHistograms* histograms = nullptr;
    if (selected) {
      auto [entry, added] = byKey_.try_emplace(PointKey(row), points_.size());
      if (added) {
        points_.push_back({});
        points_.back().Study = row.Study;
        points_.back().Point = row.Point;
      }
      PointData& point = points_[entry->second];
      point.Point = std::min(point.Point, row.Point);
      point.Statistics.Add(row.Outcome);
      for (int g = 1; g <= GroupTotal; ++g) present_[g] = present_[g] || row.Outcome.GroupCount[g];
      if (walk) {
        if (!histograms_) {
          histograms_ = std::make_unique<RoundHistograms>(row.Study->Settings.Agents);
          trajectoryKey_ = row.Study->Key;
        }
        // Several points can pass --where at first; only a figure of one point draws rounds,
        // which Figure checks.
        if (trajectoryKey_ == row.Study->Key) histograms = histograms_.get();
      }
    }
    if (walk) {
      walk->Take(row, file, histograms, measure_ ? &*measure_ : nullptr,
                 histograms ? &measured_ : nullptr);
    }
  }

  std::string Description(const PointData& point) const {
    return point.Study->Named ? StudyDescription(point.Study->Settings)
                              : std::string("study not named by its rows (an older CSV)");
  }

  // The groups shown: those with agents at the end of some run, or in some round.
  std::vector<int> ShownGroups(const std::vector<bool>& alsoPresent) const {
    std::vector<int> shown;
    for (int g = 1; g <= GroupTotal; ++g) {
      if (present_[g] || (!alsoPresent.empty() && alsoPresent[static_cast<std::size_t>(g)])) {
        shown.push_back(g);
      }
    }
    return shown;
  }

  static std::string ReadingGuide() {
    return "Bands, outlined in the group's colour: 5th to 95th percentile of the runs (nearest "
           "rank).";
  }

  void BatchFigureOf(const PointData& point, figure::StudyFigure& result) const {
    result.Type = figure::Kind::Batch;
    result.Title = Description(point) + " · " + Plural(point.Statistics.Runs(), "run") + ", " +
                   point.Statistics.Seeds().Text();
    std::vector<bool> inRounds;
    if (histograms_) {
      result.Batch.Trajectories = histograms_->Panel(AllGroups());
      inRounds.assign(GroupTotal + 1, false);
      for (int g = 1; g <= GroupTotal; ++g)
        inRounds[static_cast<std::size_t>(g)] = histograms_->Present(g);
    }
    const std::vector<int> shown = ShownGroups(inRounds);
    if (histograms_ && measure_) {
      figure::MeasurePanel panel;
      panel.Title = measure_->Name + " over the rounds: mean and 5–95 % band of the runs going";
      panel.ValueTitle = measure_->Name;
      const auto& rounds = result.Batch.Trajectories->Rounds;
      panel.LastRound = rounds.empty() ? 1 : std::max(1.0, rounds.back());
      const int group = measure_->Measure >= 0 ? MeasureGroup(measure_->Measure)
                                               : GetStrategyId(measure_->Strategy).group;
      panel.Lines.push_back(measured_.Line(group, measure_->Name));
      FitValueAxis(panel);
      result.Batch.Measure = panel;
    }
    if (histograms_) {
      auto& groups = result.Batch.Trajectories->Groups;
      std::erase_if(groups, [&](const GroupSeries& series) {
        return std::find(shown.begin(), shown.end(), series.Group) == shown.end();
      });
    }
    for (const int g : shown) {
      const Distribution& final = point.Statistics.FinalCount(g);
      result.Batch.Finals.push_back({g, GroupName(g), double(final.Percentile(5)),
                                     double(final.Percentile(25)), double(final.Percentile(50)),
                                     double(final.Percentile(75)), double(final.Percentile(95))});
    }
    for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
      if (!ShownStopRule(bit, point.Statistics.StoppedBy(bit))) continue;
      result.Batch.StoppedBy.push_back(
          {std::string(StopRuleNames[bit]),
           100.0 * static_cast<double>(point.Statistics.StoppedBy(bit)) /
               static_cast<double>(point.Statistics.Runs())});
    }
    result.Batch.RoundsRun = RoundsHistogram(point);

    std::string caption;
    if (histograms_) {
      caption = "Each round counts all " + Plural(point.Statistics.Runs(), "run") +
                ": a run that stopped early keeps its final counts for the later rounds; the "
                "dashed line counts the runs still going. " +
                ReadingGuide() + "\n";
      if (measure_) {
        caption += measure_->Name +
                   ": each round counts the runs that ran it and have a value there (see the "
                   "README's measures).\n";
      }
    }
    caption +=
        "Boxes: 25th to 75th percentile of the final counts with the median; whiskers: 5th to "
        "95th percentile. A run that several stop rules ended counts for each.";
    const std::vector<int> hidden = Hidden(shown);
    if (!hidden.empty()) {
      caption += " Not shown: " + NameList(hidden) + " (no agents " +
                 (histograms_ ? "in any round of any run)." : "at the end of any run).");
    }
    result.Caption = caption;
  }

  static std::vector<int> AllGroups() {
    std::vector<int> groups;
    for (int g = 1; g <= GroupTotal; ++g) groups.push_back(g);
    return groups;
  }

  static std::vector<int> Hidden(const std::vector<int>& shown) {
    std::vector<int> hidden;
    for (int g = 1; g <= GroupTotal; ++g) {
      if (std::find(shown.begin(), shown.end(), g) == shown.end()) hidden.push_back(g);
    }
    return hidden;
  }

  // The runs by rounds run, in at most 10 ranges of equal width.
  static std::vector<figure::Bar> RoundsHistogram(const PointData& point) {
    const int low = point.Statistics.Rounds().Percentile(0);
    const int high = point.Statistics.Rounds().Percentile(100);
    const int width = (high - low) / 10 + 1;
    std::vector<figure::Bar> bars;
    for (int from = low; from <= high; from += width) {
      const int to = std::min(high, from + width - 1);
      bars.push_back(
          {from == to ? std::to_string(from) : std::to_string(from) + "–" + std::to_string(to), 0});
    }
    for (const auto& [value, times] : point.Statistics.Rounds().Counts()) {
      bars[static_cast<std::size_t>((value - low) / width)].Value += static_cast<double>(times);
    }
    return bars;
  }

  void SweepFigureOf(const std::vector<const PointData*>& points,
                     const std::vector<std::string>& varied, figure::StudyFigure& result) const {
    const Axis x = AxisOf(varied[0], points);
    result.XName = x.Name;
    result.XLabels = x.Values;
    result.CategoricalX = x.Categorical;
    const std::vector<int> shown = ShownGroups({});

    // The title: what all points share, what varies, the runs and seeds.
    const ModelSettings& first = points.front()->Study->Settings;
    std::vector<std::string> sharedParts;
    for (const std::string& name : StudyVariableNames()) {
      if (std::find(varied.begin(), varied.end(), name) != varied.end()) continue;
      if (name == "scenario") {
        sharedParts.push_back("scenario " + first.Start.Text());
      } else if (name == "rounds") {
        sharedParts.push_back("round limit " + std::to_string(first.RoundLimit));
      } else {
        for (const auto& [changed, text] : NonDefaultSettings(first)) {
          if (changed == name) sharedParts.push_back(name + "=" + text);
        }
      }
    }
    for (const auto& [name, value] : request_.Where) {
      sharedParts.push_back("where " + name + "=" + value);
    }
    const std::string shared = Join(sharedParts);
    std::uint64_t fewest = std::numeric_limits<std::uint64_t>::max(), most = 0;
    for (const PointData* point : points) {
      fewest = std::min(fewest, point->Statistics.Runs());
      most = std::max(most, point->Statistics.Runs());
    }
    const bool sameSeeds = std::all_of(points.begin(), points.end(), [&](const PointData* point) {
      return point->Statistics.Seeds() == points.front()->Statistics.Seeds();
    });
    std::string variedText;
    for (const std::string& name : varied) {
      variedText += (variedText.empty() ? "" : " and ") + name + " (" +
                    Plural(AxisOf(name, points).Values.size(), "value") + ")";
    }
    result.Title = "sweep of " + Plural(points.size(), "point") + " over " + variedText + ": " +
                   shared + " · " +
                   (fewest == most ? std::to_string(most)
                                   : std::to_string(fewest) + " to " + std::to_string(most)) +
                   " runs per point, " +
                   (sameSeeds ? points.front()->Statistics.Seeds().Text() + " at every point"
                              : std::string("seeds differing between points"));

    const std::string hiddenText =
        Hidden(shown).empty()
            ? std::string()
            : " Not shown: " + NameList(Hidden(shown)) + " (no agents at the end of any run).";
    const std::string wonText =
        "Won: the group ended a run with the largest count; a tie counts for each group in it.";

    if (request_.HeatMapGroup) {
      const int group = *request_.HeatMapGroup;
      const Axis y = AxisOf(varied[1], points);
      result.Type = figure::Kind::HeatMap;
      result.Heat.Group = group;
      result.Heat.GroupName = GroupName(group);
      result.Heat.YName = y.Name;
      result.Heat.XLabels = x.Values;
      result.Heat.YLabels = y.Values;
      result.Heat.Share.assign(y.Values.size(), std::vector<double>(x.Values.size(), std::nan("")));
      for (const PointData* point : points) {
        const std::size_t column = x.IndexOf(VariableText(point->Study->Settings, x.Name));
        const std::size_t row = y.IndexOf(VariableText(point->Study->Settings, y.Name));
        result.Heat.Share[row][column] = 100.0 *
                                         static_cast<double>(point->Statistics.Most(group)) /
                                         static_cast<double>(point->Statistics.Runs());
      }
      result.Caption = "Each cell: the % of the point's runs that " + GroupName(group) + " won. " +
                       wonText + " An empty cell: no runs at that point.";
      return;
    }

    result.Type = figure::Kind::Sweep;
    std::vector<std::string> panelValues = {""};
    Axis across;
    if (varied.size() == 2) {
      across = AxisOf(varied[1], points);
      panelValues = across.Values;
    }
    for (const std::string& value : panelValues) {
      figure::SweepPanel panel;
      if (varied.size() == 2) panel.Title = across.Name + "=" + value;
      std::vector<const PointData*> row;
      for (std::size_t k = 0; k < x.Values.size(); ++k) {
        for (const PointData* point : points) {
          if (VariableText(point->Study->Settings, x.Name) == x.Values[k] &&
              (varied.size() < 2 || VariableText(point->Study->Settings, across.Name) == value)) {
            row.push_back(point);
            panel.X.push_back(x.Positions[k]);
            break;
          }
        }
      }
      for (const int g : shown) {
        GroupSeries counts{g, GroupName(g), {}, {}, {}};
        GroupSeries won{g, GroupName(g), {}, {}, {}};
        for (const PointData* point : row) {
          counts.Mean.push_back(point->Statistics.FinalCount(g).Mean());
          counts.Low.push_back(point->Statistics.FinalCount(g).Percentile(5));
          counts.High.push_back(point->Statistics.FinalCount(g).Percentile(95));
          won.Mean.push_back(100.0 * static_cast<double>(point->Statistics.Most(g)) /
                             static_cast<double>(point->Statistics.Runs()));
          const ShareInterval interval =
              WilsonInterval(point->Statistics.Most(g), point->Statistics.Runs());
          won.Low.push_back(100.0 * interval.Low);
          won.High.push_back(100.0 * interval.High);
        }
        panel.Counts.push_back(std::move(counts));
        panel.Won.push_back(std::move(won));
      }
      result.Panels.push_back(std::move(panel));
    }
    result.Caption = std::string(varied.size() == 2 ? "Top row" : "Left") +
                     ": the mean final count of each group over the point's runs. " +
                     ReadingGuide() + "\n" + (varied.size() == 2 ? "Bottom row" : "Right") +
                     ": the % of runs each group won, with its 95 % Wilson score interval. " +
                     wonText + hiddenText;
  }

  const PlotRequest& request_;
  StudyInputs& inputs_;
  StudyKind kind_;
  std::uint64_t runsRead_ = 0;
  std::map<std::string, bool> selected_;  // by study key: passes every --where
  std::vector<bool> whereMatched_;
  std::map<std::string, std::set<std::string>> whereSeen_;
  std::map<std::string, std::size_t> byKey_;
  std::vector<PointData> points_;  // in the order first seen
  OneBased<bool, GroupTotal> present_{};
  std::unique_ptr<RoundHistograms> histograms_;
  std::optional<TrajectoryMeasure> measure_;
  MeasureRounds measured_;  // of the point whose rounds are drawn
  std::string trajectoryKey_;
  StudyCoverage coverage_;
};

}  // namespace

figure::Format FigureFormat(const std::string& path, const std::string& option) {
  const auto format = figure::FormatOfPath(path);
  if (!format) {
    throw StudyError(option + " \"" + path +
                     "\": the figure's name must end in .svg (vector, for papers) or .png");
  }
  return *format;
}

int ParseGroup(const std::string& text) {
  std::string names;
  for (int g = 1; g <= GroupTotal; ++g) {
    if (text == GroupName(g) || text == "g" + std::to_string(g)) return g;
    names += (g > 1 ? ", \"" : "\"") + GroupName(g) + "\"";
  }
  throw StudyError("--group: unknown group \"" + text + "\": use " + names + " or g1..g9");
}

figure::StudyFigure StudyFigureOf(const PlotRequest& request, StudyInputs& inputs,
                                  std::vector<std::string>* coverageProblems) {
  StudyReading reading(request, inputs);
  reading.Read();
  if (coverageProblems) *coverageProblems = reading.CoverageProblems();
  return reading.Figure();
}

}  // namespace zantrel::studies
