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

// Whether an invasion study samples rounds: as its method says, the request's over the file's;
// without one, when no runs are asked for and the design's rounds are steps of a birth-death
// chain, and otherwise runs to fixation as before there were sampled rounds.
bool SamplesRounds(const StudyRequest& request, const StudyDesign& design) {
  const std::optional<Experiment>& file = request.File;
  std::optional<std::string> method = request.Method;
  if (!method && file && file->InvasionMethod) method = file->InvasionMethod;
  if (method) {
    if (*method == "rounds") return true;
    if (*method == "runs") return false;
    throw StudyError((request.Method ? request.Names.Method : std::string("method")) + " \"" +
                     *method +
                     "\": use runs (runs to fixation) or rounds (sampled rounds at every mix of "
                     "each pair)");
  }
  return !request.Runs && !(file && file->Runs) && IsOneEventChain(design.Fixed);
}

// The invasion study's pairs over the design so far: the strategies and mutants given, else the
// file's.
InvasionSetup InvasionSetupOf(const StudyRequest& request, bool sampled) {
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
  setup.SampledRounds = sampled;
  setup.RoundsMethod = names.RoundsMethod;
  setup.RunsMethod = names.RunsMethod;
  setup.MutantsOption = names.Mutants;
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
  for (const std::string& text : request.Varied) {
    given.Varied.push_back(ParseVariation(text, names.Vary));
  }
  if (request.Design) given.Sampling = ParseSamplingDesign(*request.Design);
  if (request.DesignSeed) given.Sampling.Seed = ParseSeed(*request.DesignSeed, names.DesignSeed);

  RequestedStudy study;
  study.Names = names;
  StudyDefinition& definition = study.Definition;
  definition.Sweep = request.Kind != KindOfStudy::Batch;
  definition.Design = file ? OverrideDesign(file->Design, given) : given;
  if (request.Order) {
    definition.Order = ParseStudyOrder(*request.Order, names.Order);
  } else if (file && file->Order) {
    definition.Order = ParseStudyOrder(*file->Order);
  }
  const bool sampled =
      request.Kind == KindOfStudy::Invasion && SamplesRounds(request, definition.Design);
  const bool roundsGiven = request.RoundsPerMix || (file && file->InvasionRoundsPerMix);
  // Invasion studies and designs compare their points as independent (the bootstrap of the
  // stationary distribution, of the Sobol indices): their points take independent seeds unless
  // told; batches, grids and sweeps take common ones, for comparisons run by run.
  if (request.Seeds) {
    definition.Seeds = ParseSeedRule(*request.Seeds, names.Seeds);
  } else if (file && file->Seeds) {
    definition.Seeds = ParseSeedRule(*file->Seeds, "seeds");
  } else if (request.Kind == KindOfStudy::Invasion ||
             definition.Design.Sampling.Kind != DesignKind::Grid) {
    definition.Seeds = SeedRule::Independent;
  }
  if (sampled) {
    // Every sampled round has a seed of its own (SeedOffsetOf), whatever the rule.
    if (definition.Seeds == SeedRule::Common && (request.Seeds || (file && file->Seeds))) {
      throw StudyError((request.Seeds ? names.Seeds : std::string("seeds")) + " common is for " +
                       names.RunsMethod + ": every sampled round of " + names.RoundsMethod +
                       " has a seed of its own, as its analysis takes them independent");
    }
    definition.Seeds = SeedRule::Common;
  }
  if (request.Kind == KindOfStudy::Batch && definition.Seeds == SeedRule::Independent) {
    throw StudyError(names.Seeds +
                     " independent gives every point of a study its own seeds, and a batch has "
                     "one point: leave it out");
  }
  if (sampled) {
    if (request.Runs) {
      throw StudyError(names.Runs + " is for " + names.RunsMethod + ": " + names.RoundsMethod +
                       " samples " + names.RoundsPerMix +
                       " rounds at every mix of each pair (default " +
                       std::to_string(DefaultRoundsPerMix) + ")");
    }
    if (request.Trajectories || !request.TrajectoriesOutput.empty()) {
      throw StudyError(names.KeepTrajectories.substr(0, names.KeepTrajectories.find(' ')) +
                       " is for " + names.RunsMethod +
                       ": a sampled round is the first round "
                       "of a run alone, which has no trajectory");
    }
    definition.SampledRounds = true;
    definition.Runs = request.RoundsPerMix
                          ? ParsePositive(*request.RoundsPerMix, names.RoundsPerMix)
                      : roundsGiven ? ParsePositive(*file->InvasionRoundsPerMix, "rounds_per_mix")
                                    : DefaultRoundsPerMix;
  } else if (roundsGiven) {
    throw StudyError(names.RoundsPerMix + " is for " + names.RoundsMethod +
                     ", which samples rounds at every mix of each pair; runs to fixation take " +
                     names.Runs);
  } else if (request.Runs) {
    definition.Runs = ParsePositive(*request.Runs, names.Runs);
  } else if (file && file->Runs) {
    definition.Runs = ParsePositive(*file->Runs, "runs");
  } else {
    throw StudyError(names.Runs + " is required: how many runs " + PointOfKind(request.Kind));
  }
  if (request.Seed) {
    study.Seed = ParseSeed(*request.Seed, names.Seed);
  } else if (file && file->Seed) {
    study.Seed = ParseSeed(*file->Seed, "seed");
  }
  // A design's seed draws its points: with a grid it would be taken and do nothing.
  if (definition.Design.Sampling.Kind == DesignKind::Grid && definition.Design.Sampling.Seed) {
    throw StudyError((request.DesignSeed ? names.DesignSeed : std::string("design_seed")) +
                     " draws the points of a design, and the study has none: give " + names.Design +
                     " lhs:N, sobol:N or saltelli:N, or leave it out");
  }
  // A design's points come from the study's seed unless it has its own.
  if (!definition.Design.Sampling.Seed) definition.Design.Sampling.Seed = study.Seed;

  definition.Trajectories = request.Trajectories || !request.TrajectoriesOutput.empty();
  definition.Extras = request.Extras;
  for (const auto& [name, given] :
       {std::pair{&names.Measures, request.Extras.Measures},
        std::pair{&names.StrategyCounts, request.Extras.StrategyCounts}}) {
    if (given && !definition.Trajectories) {
      throw StudyError(*name + " adds columns to the trajectories: give " + names.KeepTrajectories);
    }
  }
  if (request.Kind == KindOfStudy::Invasion) {
    study.Invasion = InvasionSetupOf(request, sampled);
    definition.Design = InvasionDesign(definition.Design, *study.Invasion);
  }
  if (request.Resume && request.Output.empty()) {
    throw StudyError(names.Resume + " continues the rows of " + names.OutputFile + ": give " +
                     names.Output);
  }

  // Counted before the session checks every point, so that a sweep too large is refused at once.
  const std::int64_t points = GridPointCount(definition.Design, names.Variations);
  // The size of a study of sampled rounds follows from its strategies and agents alone, never
  // from a grid given by mistake, and its rows are short.
  if (definition.Sweep && !definition.SampledRounds) {
    CheckSweepSize(points, definition.Runs, request.Yes, names.Confirm);
  }
  if (request.Part) {
    const StudyShard& part = *request.Part;
    const std::int64_t jobs = points * definition.Runs;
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
  auto session = std::make_unique<StudySession>(study.Definition);
  if (study.Part) session->Shard(study.Part->Index, study.Part->Count);
  return session;
}

std::int64_t SeedCount(const RequestedStudy& study) {
  // Every sampled round has a seed of its own.
  return study.Definition.SampledRounds
             ? GridPointCount(study.Definition.Design) * study.Definition.Runs
             : study.Definition.Runs;
}

void CheckFirstSeed(const RequestedStudy& study, std::uint64_t seed) {
  if (study.Definition.SampledRounds) {
    CheckSeedRange(seed, SeedCount(study), study.Names.Seed, "rounds in all");
    return;
  }
  CheckSeedSpan(seed, study.Definition.Seeds, SeedGroupCount(study.Definition.Design),
                study.Definition.Runs, study.Names.Seed, study.Names.Runs);
}

}  // namespace zantrel::studies
