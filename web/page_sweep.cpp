#include "page_sweep.hpp"

#include <sstream>

#include "figure_json.hpp"
#include "page_settings.hpp"
#include "plot_data.hpp"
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

// The sweep as `zantrel-cli sweep --vary` takes it, in the page's words.
StudyRequest SweepRequestOf(const std::vector<SettingAssignment>& fixed, const std::string& vary,
                            const std::string& runs, const std::string& seed) {
  StudyRequest request;
  request.Kind = KindOfStudy::Sweep;
  request.Fixed = fixed;
  request.Varied = {vary};
  request.Runs = runs;
  request.Seed = seed;
  // The page runs what its form asks for and has no confirmation to give.
  request.Yes = true;
  request.Names = PageStudyNames();
  return request;
}

}  // namespace

struct PageSweep::Parts {
  Parts(const std::vector<SettingAssignment>& fixed, const std::string& vary,
        const std::string& runs, const std::string& seed)
      : study(StudyOf(SweepRequestOf(fixed, vary, runs, seed))), session(SessionOf(study)) {
    CheckFirstSeed(study, *study.Seed);
    session->SetSeed(*study.Seed);
    csv = session->Columns().Header() + '\n';
  }
  RequestedStudy study;
  std::unique_ptr<StudySession> session;
  std::string csv;
};

PageSweep::PageSweep(const std::vector<SettingAssignment>& fixed, const std::string& vary,
                     const std::string& runs, const std::string& seed)
    : parts_(std::make_unique<Parts>(fixed, vary, runs, seed)) {}

PageSweep::~PageSweep() = default;

std::int64_t PageSweep::JobCount() const {
  return parts_->session->JobCount();
}

void PageSweep::Run(const std::function<void(std::int64_t done)>& progress) {
  std::string& csv = parts_->csv;
  // One thread: in the page's WebAssembly, the runner runs the jobs one after another.
  parts_->session->Run(StudySession::Threads(1),
                       {[&csv](const std::string& row) { csv += row; }, {}}, progress);
}

const std::string& PageSweep::Csv() const {
  return parts_->csv;
}

std::string PageSweep::Table() const {
  return parts_->session->SummaryText();
}

std::string PageSweep::FigureJson() const {
  MemoryInputs inputs(parts_->csv);
  PlotRequest request;
  request.StudyPaths = {"the sweep"};
  return FigureJsonText(StudyFigureOf(request, inputs));
}

}  // namespace zantrel::web
