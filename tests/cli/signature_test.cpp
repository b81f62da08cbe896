// Whole runs pinned to the last bit: the CSV of `run --agents --payoffs` (every agent's strategy
// and payoff after every round) for a few seeds of each scenario and of the variants, hashed
// (signature_cases.hpp). Any change to a result, such as adding the column sums in another order
// or updating payoffs in plain double, changes the hash of every run it touches; the reference
// model's test gives the same hashes, so they are the model's.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "cli_process.hpp"
#include "signature_cases.hpp"

namespace zantrel::cli {
namespace {

using testing::RunCli;
using testing::ScratchDir;

void ExpectSignatures(const std::span<const signature::Case> cases) {
  const ScratchDir dir;
  for (const signature::Case& c : cases) {
    std::string sets;
    for (const std::string& pair : signature::SettingPairs(c)) sets += " --set " + pair;
    const auto result =
        RunCli(dir, "run --agents --payoffs --scenario " + std::to_string(c.scenario) + " --seed " +
                        std::to_string(c.seed) + " --rounds " + std::to_string(c.rounds) + sets);
    SCOPED_TRACE(signature::Describe(c));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.size(), c.size);
    EXPECT_EQ(signature::Signature(result.out), c.signature);
  }
}

TEST(SignatureTest, DefaultRunsAreBitForBitThoseOfTheModel) {
  ExpectSignatures(signature::DefaultRuns);
}

TEST(SignatureTest, RunsOfTheVariantsAreBitForBitThoseOfTheModel) {
  ExpectSignatures(signature::VariantRuns);
}

}  // namespace
}  // namespace zantrel::cli
