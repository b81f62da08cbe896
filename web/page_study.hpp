#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model_settings.hpp"
#include "study_statistics.hpp"

namespace zantrel::web {

// "Many runs": each Web Worker runs single runs and hands back their outcomes as bytes
// (outcome_codec); the page adds them in the order of their seeds and shows the table that
// `zantrel-cli batch` prints.
std::string RunOutcomeBytes(const ModelSettings& settings, std::uint64_t seed);

class PageBatch {
 public:
  explicit PageBatch(ModelSettings settings) : settings_(std::move(settings)) {}

  // Adds the outcome of the next run, in seed order. Throws on bytes no run can have.
  void Add(const std::string& bytes);
  std::uint64_t Runs() const { return statistics_.Runs(); }
  // The description and the summary table as `zantrel-cli batch` prints them.
  std::string TableText() const;
  // Runs that each group 1..9 ended with the largest count, ties included (index 0 unused).
  std::vector<std::uint64_t> RunsWon() const;

 private:
  ModelSettings settings_;
  studies::StudyStatistics statistics_;
};

}  // namespace zantrel::web
