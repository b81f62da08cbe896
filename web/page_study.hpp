#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model_settings.hpp"

namespace zantrel::web {

// The most runs that "Many runs" makes in all (every value's, for a sweep): the page keeps the
// CSV row of each in the browser's memory.
inline constexpr std::int64_t MaxPageRuns = 100000;

// "Many runs" on the page: `runs` runs from seed `seed` with the page's settings (`zantrel-cli
// batch`) or, with `vary` as --vary takes it (NAME=V1,V2,... or NAME=FROM:STEP:TO), that many
// runs at each value of one setting (`zantrel-cli sweep`). Its runs are made by the page's Web
// Workers, each with a study of its own from the same request (OutcomeBytes), and added here
// in any order; the study takes them in its own order, so that its table, its CSV and its
// figure are the command's, byte for byte, whatever the workers and the order they finish in.
class PageStudy {
 public:
  // Throws StudyError with the command's message for what it refuses, or with the page's for
  // more runs than the page keeps.
  PageStudy(const std::vector<SettingAssignment>& fixed, const std::string& vary,
            const std::string& runs, const std::string& seed);
  ~PageStudy();
  PageStudy(const PageStudy&) = delete;
  PageStudy& operator=(const PageStudy&) = delete;

  bool Sweep() const;
  std::int64_t JobCount() const;
  // The outcome of the study's job at `position` of its order, as bytes (outcome_codec).
  std::string OutcomeBytes(std::int64_t position) const;
  // The outcome of the job at `position`, from OutcomeBytes. Returns how many jobs the study
  // has taken, in its order. Throws on bytes no run can have.
  std::int64_t Add(std::int64_t position, const std::string& bytes);
  std::int64_t Taken() const;
  // The study CSV of the runs taken, as `--output` writes it.
  const std::string& Csv() const;
  // The table the command prints.
  std::string Table() const;
  // A sweep's figure of `sweep --plot` as JSON (page/run_figure.js draws it).
  std::string FigureJson() const;
  // A batch's runs that each group 1..9 ended with the largest count, ties included (index 0
  // unused).
  std::vector<std::uint64_t> RunsWon() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zantrel::web
