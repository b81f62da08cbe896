#include "study_request.hpp"

#include "first_seed.hpp"
#include "invasion_design.hpp"
#include "study_error.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

// What each point of a study of `kind` is, as the message for missing runs says it.
const char* PointOfKind(KindOfStudy kind) {
  switch (kind) {
    case KindOfStudy::Batch:
      return "the batch makes";
    case KindOfStudy::Sweep:
      return "each point of the sweep makes";
    case KindOfStudy::Invasion:
      return "each ordered pair makes";
  }
  return "";
}

// The invasion study's pairs over the design so far: the strategies and mutants given, else the
// file's.
InvasionSetup InvasionSetupOf(const StudyRequest& request) {
  const StudyOptionNames& names = request.Names;
  const std::optional<Experiment>& file = request.File;
  InvasionSetup setup;
  if (request.Strategies) {
    setup.Strategies = ParseStrategyList(*request.Strategies, names.Strategies);
  } else if (file && file->InvasionStrategies) {
    setup.Strategies = ParseStrategyList(*file->InvasionStrategies, "strategies");
  } else {
    throw StudyError(names.Strategies + " is required: which strategies invade each other (" +
                     names.StrategiesExample + ")");
  }
  if (request.Mutants) {
    setup.Mutants = ParsePositive(*request.Mutants, names.Mutants);
  } else if (file && file->InvasionMutants) {
    setup.Mutants = ParsePositive(*file->InvasionMutants, "mutants");
  }
  return setup;
}

}  // namespace

RequestedStudy StudyOf(const StudyRequest& request) {
  const StudyOptionNames& names = request.Names;
  const std::optional<Experiment>& file = request.File;
  if (request.Kind == KindOfStudy::Sweep && file && file->InvasionStrategies) {
    throw StudyError("the experiment file \"" + file->Name +
                     "\" is an invasion study's ([invasion]): run it with " +
                     names.InvasionCommand);
  }
  StudyDesign given;
  given.Fixed = request.Fixed;
  for (const std::string& text : request.Varied) given.Varied.push_back(ParseVariation(text));
  if (request.Design) given.Sampling = ParseSamplingDesign(*request.Design);
  if (request.DesignSeed) given.Sampling.Seed = ParseSeed(*request.DesignSeed, names.DesignSeed);

  RequestedStudy study;
  study.Names = names;
  StudySpec& spec = study.Spec;
  spec.Sweep = request.Kind != KindOfStudy::Batch;
  spec.Design = file ? OverrideDesign(file->Design, given) : given;
  if (request.Order) {
    spec.Order = ParseStudyOrder(*request.Order, names.Order);
  } else if (file && file->Order) {
    spec.Order = ParseStudyOrder(*file->Order);
  }
  // Invasion studies and designs compare their points as independent (the bootstrap of the
  // stationary distribution, of the Sobol indices): their points take independent seeds unless
  // told; batches, grids and sweeps take common ones, for comparisons run by run.
  if (request.Seeds) {
    spec.Seeds = ParseSeedRule(*request.Seeds, names.Seeds);
  } else if (file && file->Seeds) {
    spec.Seeds = ParseSeedRule(*file->Seeds, "seeds");
  } else if (request.Kind == KindOfStudy::Invasion ||
             spec.Design.Sampling.Kind != DesignKind::Grid) {
    spec.Seeds = SeedRule::Independent;
  }
  if (request.Kind == KindOfStudy::Batch && spec.Seeds == SeedRule::Independent) {
    throw StudyError(names.Seeds +
                     " independent gives every point of a study its own seeds, and a batch has "
                     "one point: leave it out");
  }
  if (request.Runs) {
    spec.Runs = ParsePositive(*request.Runs, names.Runs);
  } else if (file && file->Runs) {
    spec.Runs = ParsePositive(*file->Runs, "runs");
  } else {
    throw StudyError(names.Runs + " is required: how many runs " + PointOfKind(request.Kind));
  }
  if (request.Seed) {
    study.Seed = ParseSeed(*request.Seed, names.Seed);
  } else if (file && file->Seed) {
    study.Seed = ParseSeed(*file->Seed, "seed");
  }
  // A design's seed draws its points: with a grid it would be taken and do nothing.
  if (spec.Design.Sampling.Kind == DesignKind::Grid && spec.Design.Sampling.Seed) {
    throw StudyError((request.DesignSeed ? names.DesignSeed : std::string("design_seed")) +
                     " draws the points of a design, and the study has none: give " + names.Design +
                     " lhs:N, sobol:N or saltelli:N, or leave it out");
  }
  // A design's points come from the study's seed unless it has its own.
  if (!spec.Design.Sampling.Seed) spec.Design.Sampling.Seed = study.Seed;

  spec.Trajectories = request.Trajectories || !request.TrajectoriesOutput.empty();
  spec.Extras = request.Extras;
  for (const auto& [name, given] :
       {std::pair{&names.Measures, request.Extras.Measures},
        std::pair{&names.StrategyCounts, request.Extras.StrategyCounts}}) {
    if (given && !spec.Trajectories) {
      throw StudyError(*name + " adds columns to the trajectories: give " + names.KeepTrajectories);
    }
  }
  if (request.Kind == KindOfStudy::Invasion) {
    study.Invasion = InvasionSetupOf(request);
    spec.Design = InvasionDesign(spec.Design, *study.Invasion);
  }
  if (request.Resume && request.Output.empty()) {
    throw StudyError(names.Resume + " continues the rows of " + names.OutputFile + ": give " +
                     names.Output);
  }

  // Counted before the session checks every point, so that a sweep too large is refused at once.
  const std::int64_t points = GridPointCount(spec.Design);
  if (spec.Sweep) CheckSweepSize(points, spec.Runs, request.Yes, names.Confirm);
  if (request.Part) {
    const StudyShard& part = *request.Part;
    const std::int64_t jobs = points * spec.Runs;
    if (part.Count > jobs) {
      throw StudyError(names.Shard + " " + std::to_string(part.Index) + "/" +
                       std::to_string(part.Count) + ": the study has only " + Plural(jobs, "run") +
                       ", so some of " + std::to_string(part.Count) +
                       " parts would be empty: use at most " + std::to_string(jobs) + " parts");
    }
    study.Part = part;
  }
  return study;
}

std::unique_ptr<StudySession> SessionOf(const RequestedStudy& study) {
  auto session = std::make_unique<StudySession>(study.Spec);
  if (study.Part) session->Shard(study.Part->Index, study.Part->Count);
  return session;
}

void CheckFirstSeed(const RequestedStudy& study, std::uint64_t seed) {
  CheckSeedSpan(seed, study.Spec.Seeds, SeedGroupCount(study.Spec.Design), study.Spec.Runs,
                study.Names.Seed, study.Names.Runs);
}

}  // namespace zantrel::studies
