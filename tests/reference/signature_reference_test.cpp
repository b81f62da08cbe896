// The runs that the runner's signatures pin (signature_cases.hpp), played by the reference model
// and written as `run --agents --payoffs` writes them: the same hash and size, so that the
// signatures hold the model's runs and not only what the engine once printed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "model_settings.hpp"
#include "random.hpp"
#include "reference_model.hpp"
#include "signature_cases.hpp"

namespace zantrel {
namespace {

// The CSV's layout written out plainly: row 0 after the set-up (its payoff fields empty), then a
// row per round: the strategy counts, every agent's strategy, every agent's payoff.
std::string RunCsv(const reference::RunRecord& record) {
  const int agents = static_cast<int>(record.Snapshots.front().Strategy.size()) - 1;
  std::string csv = "round";
  for (int s = 1; s <= StrategyTotal; ++s) csv += ",s" + std::to_string(s);
  for (int a = 1; a <= agents; ++a) csv += ",a" + std::to_string(a);
  for (int a = 1; a <= agents; ++a) csv += ",p" + std::to_string(a);
  csv += '\n';
  for (const reference::Snapshot& snapshot : record.Snapshots) {
    csv += std::to_string(snapshot.Round);
    for (int s = 1; s <= StrategyTotal; ++s) csv += "," + std::to_string(snapshot.StrategyCount[s]);
    for (int a = 1; a <= agents; ++a) csv += "," + std::to_string(snapshot.Strategy[a]);
    for (int a = 1; a <= agents; ++a) {
      csv += ',';
      if (snapshot.Round == 0) continue;
      char payoff[32];
      std::snprintf(payoff, sizeof payoff, "%.17g", snapshot.Payoff[a]);
      csv += payoff;
    }
    csv += '\n';
  }
  return csv;
}

ModelSettings SettingsOf(const signature::Case& c) {
  std::vector<SettingAssignment> assignments;
  for (const std::string& pair : signature::SettingPairs(c)) {
    const std::size_t equals = pair.find('=');
    assignments.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  ModelSettings settings;
  SetSettings(settings, assignments);
  settings.Start.Scenario = c.scenario;
  settings.RoundLimit = c.rounds;
  return settings;
}

class SignatureOfTheReference : public testing::TestWithParam<signature::Case> {};

TEST_P(SignatureOfTheReference, IsTheRunnersSignature) {
  const signature::Case& c = GetParam();
  Xoshiro256 random(c.seed);
  const std::string csv = RunCsv(reference::RunReferenceModel(SettingsOf(c), random));
  EXPECT_EQ(csv.size(), c.size);
  EXPECT_EQ(signature::Signature(csv), c.signature);
}

std::string CaseName(const testing::TestParamInfo<signature::Case>& info) {
  std::string name = "Scenario" + std::to_string(info.param.scenario) + "Seed" +
                     std::to_string(info.param.seed) + "Rounds" + std::to_string(info.param.rounds);
  for (const char ch : info.param.settings) {
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  }
  return name;
}

std::vector<signature::Case> Replayed(const std::span<const signature::Case> cases) {
  std::vector<signature::Case> replayed;
  for (const signature::Case& c : cases) {
    if (c.byReference) replayed.push_back(c);
  }
  return replayed;
}

INSTANTIATE_TEST_SUITE_P(DefaultRuns, SignatureOfTheReference,
                         testing::ValuesIn(Replayed(signature::DefaultRuns)), CaseName);
INSTANTIATE_TEST_SUITE_P(VariantRuns, SignatureOfTheReference,
                         testing::ValuesIn(Replayed(signature::VariantRuns)), CaseName);

}  // namespace
}  // namespace zantrel
