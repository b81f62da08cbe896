#include "page_sweep.hpp"

#include <sstream>

#include "figure_json.hpp"
#include "first_seed.hpp"
#include "plot_data.hpp"
#include "study_session.hpp"
#include "sweep_grid.hpp"
#include "text_fields.hpp"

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

StudySpec SweepRequestOf(const std::vector<SettingAssignment>& fixed, const std::string& vary,
                         const std::string& runs) {
  StudySpec request;
  request.Sweep = true;
  request.Design.Fixed = fixed;
  request.Design.Varied.push_back(ParseVariation(vary));
  request.Runs = ParsePositive(runs, "runs");
  return request;
}

}  // namespace

struct PageSweep::Parts {
  Parts(const std::vector<SettingAssignment>& fixed, const std::string& vary,
        const std::string& runs, const std::string& seed)
      : session(SweepRequestOf(fixed, vary, runs)) {
    const std::uint64_t first = ParseSeed(seed, "seed");
    CheckSeedRange(first, session.Description().Runs, "seed", "runs");
    session.SetSeed(first);
    csv = session.Columns().Header() + '\n';
  }
  StudySession session;
  std::string csv;
};

PageSweep::PageSweep(const std::vector<SettingAssignment>& fixed, const std::string& vary,
                     const std::string& runs, const std::string& seed)
    : parts_(std::make_unique<Parts>(fixed, vary, runs, seed)) {}

PageSweep::~PageSweep() = default;

std::int64_t PageSweep::JobCount() const {
  return parts_->session.JobCount();
}

void PageSweep::Run(const std::function<void(std::int64_t done)>& progress) {
  std::string& csv = parts_->csv;
  // One thread: in the page's WebAssembly, the runner runs the jobs one after another.
  parts_->session.Run(StudySession::Threads(1),
                      {[&csv](const std::string& row) { csv += row; }, {}}, progress);
}

const std::string& PageSweep::Csv() const {
  return parts_->csv;
}

std::string PageSweep::Table() const {
  return parts_->session.SummaryText();
}

std::string PageSweep::FigureJson() const {
  MemoryInputs inputs(parts_->csv);
  PlotRequest request;
  request.StudyPaths = {"the sweep"};
  return FigureJsonText(StudyFigureOf(request, inputs));
}

}  // namespace zantrel::web
