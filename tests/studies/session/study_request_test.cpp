// A study as a front end asks for it: every option checked in one place, refused in the words of
// the front end that asked, and put together with what an experiment file says.
#include "study_request.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "study_error.hpp"

namespace zantrel::studies {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A front end whose words are not the command line's.
StudyOptionNames KeywordNames() {
  // Each entry is worded differently from its command-line counterpart, so a refusal with a
  // hard-coded option name fails the keyword pass. The entries are fragments spliced into
  // sentences: Confirm brings its own verb ("give yes=True to run it anyway"), and
  // StrategiesExample is printed in parentheses.
  StudyOptionNames names;
  names.Runs = "runs";
  names.Seed = "seed";
  names.Strategies = "strategies";
  names.StrategiesExample = "[1, 6]";
  names.Measures = "measures=True";
  names.KeepTrajectories = "trajectories=True";
  names.Output = "output=";
  names.OutputFile = "output=FILE";
  names.Resume = "resume=True";
  names.Confirm = "give yes=True";
  names.Shard = "part";
  names.InvasionCommand = "invasion()";
  names.Mutants = "mutants";
  names.Method = "method";
  names.RoundsMethod = "method=\"rounds\"";
  names.RunsMethod = "method=\"runs\"";
  names.RoundsPerMix = "rounds_per_mix";
  return names;
}

// A request that is accepted as it stands, in the command line's words unless Names is replaced.
// With benefit=1,2 and the default 2 runs it makes 2 points x 2 runs = 4 runs, the number that the
// shard refusal below quotes.
StudyRequest Sweep(std::vector<std::string> varied, std::string runs = "2") {
  StudyRequest request;
  request.Kind = KindOfStudy::Sweep;
  request.Fixed = {{"rounds", "5"}};
  request.Varied = std::move(varied);
  request.Runs = std::move(runs);
  return request;
}

// Strategies 1 and 21 give two ordered pairs, so with 3 runs each the file describes 6 runs.
Experiment InvasionFile() {
  Experiment file;
  file.Name = "pairs.toml";
  file.Runs = "3";
  file.InvasionStrategies = "1,21";
  return file;
}

// Each case spoils an otherwise accepted sweep and names a part of the message expected under
// either set of names.
TEST(StudyRequestTest, RefusesInTheWordsOfTheFrontEndThatAsked) {
  struct Case {
    std::function<void(StudyRequest&)> Edit;
    std::string CommandLine;
    std::string Keywords;
  };
  // The edits turn a sweep into an invasion study by changing Kind and emptying Varied, while the
  // fixed rounds=5 stays. For the confirmation case, benefit from 1 to 3 in steps of 0.001 is 2001
  // points, and 1000 runs each make 2,001,000, past the limit of 1,000,000.
  const std::vector<Case> cases = {
      {[](StudyRequest& r) { r.Runs.reset(); },
       "--runs is required: how many runs each point of the sweep makes",
       "runs is required: how many runs each point of the sweep makes"},
      // Without runs an invasion study samples rounds where a round is one step of a chain.
      {[](StudyRequest& r) {
         r.Kind = KindOfStudy::Invasion, r.Varied = {}, r.Runs.reset();
         // Selection 3 plays several events a round, so a round is no longer one step of the chain
         // and the study cannot fall back on sampling rounds. That leaves the missing run count as
         // the fault.
         r.Fixed.emplace_back("selection", "3");
       },
       "--runs is required: how many runs each ordered pair makes",
       "runs is required: how many runs each ordered pair makes"},
      {[](StudyRequest& r) { r.Kind = KindOfStudy::Invasion, r.Varied = {}, r.Method = "all"; },
       "--method \"all\": use runs (runs to fixation) or rounds",
       "method \"all\": use runs (runs to fixation) or rounds"},
      {[](StudyRequest& r) { r.Kind = KindOfStudy::Invasion, r.Varied = {}, r.Method = "rounds"; },
       "--runs is for --method runs: --method rounds samples --rounds-per-mix rounds",
       "runs is for method=\"runs\": method=\"rounds\" samples rounds_per_mix rounds"},
      {[](StudyRequest& r) {
         // The 2 runs from Sweep() are still set, so this is a study of runs to fixation, where a
         // number of rounds per mix has no use.
         r.Kind = KindOfStudy::Invasion, r.Varied = {}, r.RoundsPerMix = "10";
       },
       "--rounds-per-mix is for --method rounds, which samples rounds at every mix",
       "rounds_per_mix is for method=\"rounds\", which samples rounds at every mix"},
      {[](StudyRequest& r) {
         // Runs must be cleared and strategies given, because either would be refused on its own
         // account with method rounds and hide the fault meant here. The next two cases do the
         // same.
         r.Kind = KindOfStudy::Invasion, r.Varied = {}, r.Runs.reset(), r.Strategies = "1,21";
         r.Method = "rounds", r.Mutants = "2";
       },
       "--mutants 2 is for --method runs: --method rounds samples every count of mutants",
       "mutants 2 is for method=\"runs\": method=\"rounds\" samples every count of mutants"},
      {[](StudyRequest& r) {
         r.Kind = KindOfStudy::Invasion, r.Varied = {}, r.Runs.reset(), r.Strategies = "1,21";
         r.Method = "rounds", r.Fixed.emplace_back("selection", "2");
       },
       "--method rounds: selection=2 plays several events a round from the same payoffs",
       "method=\"rounds\": selection=2 plays several events a round from the same payoffs"},
      {[](StudyRequest& r) {
         r.Kind = KindOfStudy::Invasion, r.Varied = {}, r.Runs.reset(), r.Strategies = "1,21";
         r.Method = "rounds", r.Fixed.emplace_back("update", "imitation");
       },
       "--method rounds: update=imitation moves every agent at a round end",
       "method=\"rounds\": update=imitation moves every agent at a round end"},
      {[](StudyRequest& r) { r.Runs = "0"; }, "--runs must be a whole number from 1",
       "runs must be a whole number from 1"},
      {[](StudyRequest& r) { r.Seed = "-1"; }, "--seed must be a whole number from 0",
       "seed must be a whole number from 0"},
      {[](StudyRequest& r) { r.Kind = KindOfStudy::Invasion, r.Varied = {}; },
       "--strategies is required: which strategies invade each other (1,6,21,41)",
       "strategies is required: which strategies invade each other ([1, 6])"},
      {[](StudyRequest& r) { r.Extras.Measures = true; },
       "--measures adds columns to the trajectories: give --trajectories FILE too",
       "measures=True adds columns to the trajectories: give trajectories=True"},
      {[](StudyRequest& r) { r.Resume = true; },
       "--resume continues the rows of --output FILE: give --output",
       "resume=True continues the rows of output=FILE: give output="},
      {[](StudyRequest& r) { r.Runs = "1000", r.Varied = {"benefit=1:0.001:3"}; },
       "more than 1000000 runs in all: add --yes to run it anyway",
       "more than 1000000 runs in all: give yes=True to run it anyway"},
      {[](StudyRequest& r) {
         // Five parts of 4 runs would leave at least one part without a run.
         r.Part = StudyShard{1, 5};
       },
       "--shard 1/5: the study has only 4 runs, so some of 5 parts would be empty",
       "part 1/5: the study has only 4 runs, so some of 5 parts would be empty"},
      {[](StudyRequest& r) { r.File = InvasionFile(); },
       "the experiment file \"pairs.toml\" is an invasion study's ([invasion]): run it with "
       "zantrel-cli invasion",
       "run it with invasion()"},
  };
  for (const Case& c : cases) {
    for (const bool keywords : {false, true}) {
      // Built anew in each pass, so that an edit such as emplace_back on Fixed is not applied
      // twice.
      StudyRequest request = Sweep({"benefit=1,2"});
      if (keywords) request.Names = KeywordNames();
      c.Edit(request);
      try {
        StudyOf(request);
        // A non-fatal failure, so the remaining cases still run when one request is wrongly
        // accepted.
        ADD_FAILURE() << "taken: " << c.CommandLine;
      } catch (const StudyError& error) {
        EXPECT_THAT(error.what(), HasSubstr(keywords ? c.Keywords : c.CommandLine));
      }
    }
  }
}

TEST(StudyRequestTest, TheOptionsOverrideTheFileAndADesignTakesTheStudysSeed) {
  Experiment file;
  file.Name = "grid.toml";
  file.Runs = "7";
  file.Seed = "11";
  file.Order = "by-point";
  // benefit is fixed here but varied by the request below, so the merge has to drop it from the
  // fixed settings; rounds has no rival and must survive.
  file.Design.Fixed = {{"rounds", "9"}, {"benefit", "2"}};
  file.Design.Varied = {{"selection", {"1", "2"}, true}};
  StudyRequest request = Sweep({"benefit=1:3"}, "4");
  // Clears the rounds=5 that Sweep() sets, which would otherwise compete with the file's rounds=9.
  request.Fixed = {};
  request.File = file;
  // No design seed is given, so the sampling takes the study's seed, here the file's 11.
  request.Design = "lhs:5";
  const RequestedStudy study = StudyOf(request);
  EXPECT_EQ(study.Definition.Runs, 4);
  EXPECT_EQ(study.Seed, 11u);
  EXPECT_EQ(study.Definition.Order, StudyOrder::ByPoint);
  EXPECT_EQ(study.Definition.Design.Sampling.Seed, 11u);
  // benefit is varied now, no longer fixed; the file's other settings stay.
  ASSERT_EQ(study.Definition.Design.Varied.size(), 2u);
  // The file's selection stays first and the request's benefit follows it.
  EXPECT_EQ(study.Definition.Design.Varied[1].Name, "benefit");
  EXPECT_EQ(study.Definition.Design.Fixed, (std::vector<SettingAssignment>{{"rounds", "9"}}));

  request.DesignSeed = "3";
  EXPECT_EQ(StudyOf(request).Definition.Design.Sampling.Seed, 3u);
}

TEST(StudyRequestTest, AnInvasionFileGivesThePairsAndTheSessionRunsItsPart) {
  StudyRequest request;
  request.Kind = KindOfStudy::Invasion;
  request.File = InvasionFile();
  // Parts count from 1 and take every third job: part 2 of 3 starts at job 1 and goes on with job
  // 4.
  request.Part = StudyShard{2, 3};
  const RequestedStudy study = StudyOf(request);
  EXPECT_TRUE(study.Definition.Sweep);
  EXPECT_EQ(study.Definition.Runs, 3);
  ASSERT_EQ(study.Definition.Design.Varied.size(), 1u);
  // In each pair 99 agents hold the resident strategy and one holds the mutant, once in each
  // direction.
  EXPECT_EQ(study.Definition.Design.Varied[0].Values,
            (std::vector<std::string>{"1:99+21:1", "1:1+21:99"}));
  const auto session = SessionOf(study);
  // JobCount covers the whole study, 2 pairs x 3 runs, while Jobs() covers this session's part.
  EXPECT_EQ(session->JobCount(), 6);
  EXPECT_EQ(session->Jobs().Count, 2);  // jobs 1 and 4

  request.Strategies = "1,6,21";  // the option over the file
  // Three strategies make 3 x 2 = 6 ordered pairs, where the file's two would make 2.
  EXPECT_EQ(StudyOf(request).Definition.Design.Varied[0].Values.size(), 6u);
  // Its two pairs take seeds of their own, the second's 2^32 after the first's.
  EXPECT_EQ(study.Definition.Seeds, SeedRule::Independent);
  // The last seed is the first + SeedGroupStride + 2, for run 2 of the second pair. Starting at
  // UINT64_MAX - SeedGroupStride - 2 it is exactly UINT64_MAX; starting one higher it would wrap
  // around. The bound holds for the whole study, though this request is for one part.
  EXPECT_THROW(CheckFirstSeed(study, UINT64_MAX - SeedGroupStride - 1), StudyError);
  EXPECT_NO_THROW(CheckFirstSeed(study, UINT64_MAX - SeedGroupStride - 2));
}

// Invasion studies and designs compare their points as independent, and take independent seeds
// unless told; grids, sweeps and batches common ones. The option wins over the file; a batch,
// one point, takes no independent seeds.
TEST(StudyRequestTest, EachKindTakesTheSeedsItsStatisticsAssumeUnlessTold) {
  struct Case {
    KindOfStudy kind;
    std::vector<std::string> varied;
    std::optional<std::string> design;
    std::optional<std::string> seeds;
    std::optional<std::string> fileSeeds;
    SeedRule expected;
  };
  const Case cases[] = {
      {KindOfStudy::Batch, {}, {}, {}, {}, SeedRule::Common},
      {KindOfStudy::Sweep, {"benefit=1,2"}, {}, {}, {}, SeedRule::Common},
      {KindOfStudy::Sweep, {"benefit=1:2"}, "lhs:4", {}, {}, SeedRule::Independent},
      {KindOfStudy::Sweep, {"benefit=1:2"}, "saltelli:4", "common", {}, SeedRule::Common},
      {KindOfStudy::Sweep, {"benefit=1,2"}, {}, {}, "independent", SeedRule::Independent},
      {KindOfStudy::Sweep, {"benefit=1,2"}, {}, "common", "independent", SeedRule::Common},
      {KindOfStudy::Invasion, {}, {}, {}, {}, SeedRule::Independent},
      {KindOfStudy::Invasion, {}, {}, "common", {}, SeedRule::Common},
  };
  for (const Case& c : cases) {
    StudyRequest request;
    request.Kind = c.kind;
    request.Varied = c.varied;
    request.Design = c.design;
    request.Seeds = c.seeds;
    request.Runs = "2";
    request.Seed = "1";
    // An invasion study without strategies is refused before its seed rule could be compared.
    if (c.kind == KindOfStudy::Invasion) request.Strategies = "1,21";
    // The file carries a name and a seed rule and nothing else, so it can change no other part of
    // the request.
    if (c.fileSeeds) {
      Experiment file;
      file.Name = "e.toml";
      file.Seeds = c.fileSeeds;
      request.File = file;
    }
    EXPECT_EQ(StudyOf(request).Definition.Seeds, c.expected);
  }
  StudyRequest batch;
  batch.Runs = "2";
  batch.Seeds = "independent";
  EXPECT_THAT([&] { StudyOf(batch); },
              ThrowsMessage<StudyError>(HasSubstr("--seeds independent gives every point")));
  // An unknown rule is refused by its quoted name, apart from the refusal of a known rule that
  // does not suit a batch.
  batch.Seeds = "paired";
  EXPECT_THAT([&] { StudyOf(batch); },
              ThrowsMessage<StudyError>(HasSubstr("--seeds \"paired\": use common")));
}

}  // namespace
}  // namespace zantrel::studies
