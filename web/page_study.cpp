#include "page_study.hpp"

#include <sstream>
#include <string_view>

#include "figure_json.hpp"
#include "outcome_codec.hpp"
#include "page_settings.hpp"
#include "plot_data.hpp"
#include "study_error.hpp"
#include "study_request.hpp"

namespace zantrel::web {

namespace {

using namespace zantrel::studies;

// The study's CSV, read back by the figure's code as `plot` reads a file.
class MemoryInputs : public StudyInputs {
 public:
  explicit MemoryInputs(const std::string& text) : stream_(text) {}
  Opened Open(const std::string& name, const std::string&) override { return {stream_, name}; }

 private:
  std::istringstream stream_;
};

// What the page asks for, as `batch` or `sweep --vary` take it, in the page's words.
StudyRequest RequestOf(const std::vector<SettingAssignment>& fixed, const std::string& vary,
                       const std::string& runs, const std::string& seed) {
  StudyRequest request;
  request.Kind = vary.empty() ? KindOfStudy::Batch : KindOfStudy::Sweep;
  request.Fixed = fixed;
  if (!vary.empty()) request.Varied = {vary};
  request.Runs = runs;
  request.Seed = seed;
  // The page runs what its form asks for, up to its own bound below.
  request.Yes = true;
  request.Names = PageStudyNames();
  return request;
}

// The study the page asks for, refused before any of its points is made when it has more runs
// than the page keeps.
RequestedStudy CheckedStudy(const std::vector<SettingAssignment>& fixed, const std::string& vary,
                            const std::string& runs, const std::string& seed) {
  RequestedStudy study = StudyOf(RequestOf(fixed, vary, runs, seed));
  const StudyDefinition& definition = study.Definition;
  const auto values = definition.Sweep
                          ? static_cast<std::int64_t>(definition.Design.Varied.at(0).Values.size())
                          : 1;
  const std::int64_t jobs = values * definition.Runs;
  if (jobs > MaxPageRuns) {
    const std::string many = definition.Sweep ? std::to_string(values) + " values x " +
                                                    std::to_string(definition.Runs) +
                                                    " runs = " + std::to_string(jobs) + " runs"
                                              : std::to_string(jobs) + " runs";
    throw StudyError("runs: the page makes at most " + std::to_string(MaxPageRuns) +
                     " runs at a time (here " + many +
                     "), as it keeps a row of every run in the browser's memory; make more with "
                     "zantrel-cli " +
                     (definition.Sweep ? "sweep" : "batch") +
                     ", which writes them to a file and can resume");
  }
  CheckFirstSeed(study, *study.Seed);
  return study;
}

}  // namespace

struct PageStudy::Parts {
  Parts(const std::vector<SettingAssignment>& fixed, const std::string& vary,
        const std::string& runs, const std::string& seed)
      : study(CheckedStudy(fixed, vary, runs, seed)), session(SessionOf(study)) {
    session->SetSeed(*study.Seed);
    plan = session->Plan();
    csv = session->Columns().Header() + '\n';
  }
  RequestedStudy study;
  std::unique_ptr<StudySession> session;
  StudyPlan plan;
  std::string csv;
  // Outcomes that came before those the study takes first, by position.
  std::map<std::int64_t, RunOutcome> waiting;
  std::int64_t taken = 0;
};

PageStudy::PageStudy(const std::vector<SettingAssignment>& fixed, const std::string& vary,
                     const std::string& runs, const std::string& seed)
    : parts_(std::make_unique<Parts>(fixed, vary, runs, seed)) {}

PageStudy::~PageStudy() = default;

bool PageStudy::Sweep() const {
  return parts_->session->Description().Sweep;
}

std::int64_t PageStudy::JobCount() const {
  return parts_->session->JobCount();
}

std::string PageStudy::OutcomeBytes(std::int64_t position) const {
  std::string bytes;
  AppendOutcome(bytes, RunJob(parts_->plan, parts_->session->Jobs().Job(position)));
  return bytes;
}

std::int64_t PageStudy::Add(std::int64_t position, const std::string& bytes) {
  Parts& p = *parts_;
  std::string_view rest(bytes);
  p.waiting.emplace(position, TakeOutcome(rest));
  // The outcomes next in the study's order go in as a run of the study would deliver them.
  std::int64_t ready = 0;
  while (p.waiting.count(p.taken + ready) != 0) ++ready;
  if (ready == 0) return p.taken;
  const auto deliver = [&p, ready](const StudyPlan&, const JobSequence& jobs,
                                   const StudyCallbacks& callbacks) {
    for (std::int64_t k = 0; k < ready; ++k) {
      const auto found = p.waiting.find(p.taken + k);
      callbacks.Deliver(jobs.Job(k), found->second);
      p.waiting.erase(found);
    }
  };
  p.session->Run(deliver, {[&p](const std::string& row) { p.csv += row; }, {}});
  p.taken += ready;
  // The next call continues after these, as a study continues after the rows it found.
  p.session->SetDone(p.taken);
  return p.taken;
}

std::int64_t PageStudy::Taken() const {
  return parts_->taken;
}

const std::string& PageStudy::Csv() const {
  return parts_->csv;
}

std::string PageStudy::Table() const {
  return parts_->session->SummaryText();
}

std::string PageStudy::FigureJson() const {
  MemoryInputs inputs(parts_->csv);
  PlotRequest request;
  request.StudyPaths = {"the sweep"};
  return FigureJsonText(StudyFigureOf(request, inputs));
}

std::vector<std::uint64_t> PageStudy::RunsWon() const {
  std::vector<std::uint64_t> won(GroupTotal + 1, 0);
  const std::vector<PointSummary> summaries = parts_->session->Summaries();
  if (summaries.empty()) return won;
  for (int group = 1; group <= GroupTotal; ++group) {
    won[group] = summaries.front().Statistics.Most(group);
  }
  return won;
}

}  // namespace zantrel::web
