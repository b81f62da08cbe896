#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model_settings.hpp"

namespace zantrel::web {

// A small sweep on the page: one setting varied over a few values, `runs` runs per value from
// `seed`, the other settings as the page gives them. What `zantrel-cli sweep --vary NAME=V1,V2,...`
// computes for the same settings: its CSV byte for byte, its table and its figure's data. Runs
// in its own Web Worker (page/sweep_worker.js), one run after another.
class PageSweep {
 public:
  // `vary` as --vary takes it: NAME=V1,V2,... or NAME=FROM:STEP:TO. Throws StudyError with the
  // runner's message for what `sweep` refuses.
  PageSweep(const std::vector<SettingAssignment>& fixed, const std::string& vary,
            const std::string& runs, const std::string& seed);
  ~PageSweep();
  PageSweep(const PageSweep&) = delete;
  PageSweep& operator=(const PageSweep&) = delete;

  std::int64_t JobCount() const;
  // Every run in the order of the study, `progress` told how many are done after each.
  void Run(const std::function<void(std::int64_t done)>& progress);
  // The study CSV as `sweep --output` writes it.
  const std::string& Csv() const;
  // The table `sweep` prints.
  std::string Table() const;
  // The figure of `sweep --plot` as JSON (page/run_figure.js draws it).
  std::string FigureJson() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zantrel::web
