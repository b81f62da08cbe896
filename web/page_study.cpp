/*
 * Encodes the outcome of one seeded run as bytes, and decodes such bytes into running statistics
 * that the table and win counts are read from.
 */
#include "page_study.hpp"

#include <string_view>

#include "outcome_codec.hpp"
#include "run_outcome.hpp"
#include "table_text.hpp"

namespace zantrel::web {

std::string RunOutcomeBytes(const ModelSettings& settings, std::uint64_t seed) {
  std::string bytes;
  studies::AppendOutcome(bytes, studies::RunSeeded(settings, seed, nullptr));
  return bytes;
}

void PageBatch::Add(const std::string& bytes) {
  std::string_view rest(bytes);
  statistics_.Add(studies::TakeOutcome(rest));
}

std::string PageBatch::TableText() const {
  return studies::BatchSummaryText(settings_, statistics_);
}

std::vector<std::uint64_t> PageBatch::RunsWon() const {
  // Sized one past GroupTotal so group numbers index directly; a tied run counts for each tied
  // group, so entries can sum to more than Runs().
  std::vector<std::uint64_t> won(GroupTotal + 1, 0);
  for (int group = 1; group <= GroupTotal; ++group) won[group] = statistics_.Most(group);
  return won;
}

}  // namespace zantrel::web
