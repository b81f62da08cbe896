#include "study_command.hpp"

#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "arguments.hpp"
#include "cancel_token.hpp"
#include "first_seed.hpp"
#include "output_file.hpp"
#include "progress.hpp"
#include "provenance.hpp"
#include "scratch_files.hpp"
#include "stop_signals.hpp"
#include "study_outputs.hpp"
#include "study_session.hpp"
#include "system_seed.hpp"
#include "text_fields.hpp"
#include "thread_limits.hpp"
#include "thread_start.hpp"
#include "version.hpp"

namespace zantrel::cli {

namespace {

// SIGINT, SIGTERM or SIGHUP (on Windows Ctrl-Break) during a study ask it to stop between runs, so
// that every run finished in order is written and the command can say what is kept. A second one
// ends the program at once, as the signal would.
std::atomic<CancelToken*> interruptToken{nullptr};
volatile std::sig_atomic_t interruptSignal = 0;
static_assert(std::atomic<CancelToken*>::is_always_lock_free);

void Interrupt(int signal) {
  if (interruptSignal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  interruptSignal = signal;
  if (CancelToken* token = interruptToken.load()) token->Request();
}

// The study's handlers for as long as it runs; the ones before are put back after.
class InterruptsCancel {
 public:
  explicit InterruptsCancel(CancelToken& token) {
    interruptSignal = 0;
    interruptToken.store(&token);
    handlers_.emplace(StopSignals(), Interrupt);
  }
  ~InterruptsCancel() {
    handlers_.reset();
    interruptToken.store(nullptr);
  }
  InterruptsCancel(const InterruptsCancel&) = delete;
  InterruptsCancel& operator=(const InterruptsCancel&) = delete;

  int Received() const { return interruptSignal; }

 private:
  std::optional<SignalHandlers> handlers_;
};

// A file size limit (ulimit -f) that a study's files pass: its signal would end the program
// without a word, so while the study runs a write past the limit fails instead (EFBIG) and the
// study ends with the files as far as they are whole, saying so.
// Windows has no such limit or signal.
class FileSizeLimitFails {
 public:
#ifdef SIGXFSZ
  FileSizeLimitFails() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~FileSizeLimitFails() {
    sigaction(SIGXFSZ, &previous_, nullptr);
  }
#else
  FileSizeLimitFails() = default;
#endif
  FileSizeLimitFails(const FileSizeLimitFails&) = delete;
  FileSizeLimitFails& operator=(const FileSizeLimitFails&) = delete;

#ifdef SIGXFSZ
 private:
  struct sigaction previous_ {};
#endif
};

}  // namespace

int DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

const char* StudyOptions::CommandName() const {
  switch (Request.Kind) {
    case studies::KindOfStudy::Batch:
      return "batch";
    case studies::KindOfStudy::Sweep:
      return "sweep";
    case studies::KindOfStudy::Invasion:
      return "invasion";
  }
  return "";
}

int StudyCommand(const StudyOptions& options) {
  return StudyCommand(options, ClusterSession::Alone());
}

namespace {

// What one rank makes of the options before the study starts; rank 0 also finds the seed, opens
// the outputs and, to resume, reads what they hold.
struct Setup {
  std::unique_ptr<StudySession> Session;
  std::unique_ptr<StudyOutputs> Outputs;
};

// How a study cut short is continued, as its message says.
constexpr const char* Resuming = "the same command with --resume";

// Names what a rank is about to run, so that ranks started differently are caught.
std::string Fingerprint(const StudyOptions& options, const Setup& setup) {
  const RequestedStudy& study = options.Study;
  std::uint64_t hash = 0xcbf29ce484222325;  // FNV-1a over every point's settings
  const SweepGrid& grid = setup.Session->Grid();
  for (std::int64_t point = 0; point < grid.Count(); ++point) {
    for (const char c : StudyKey(grid.At(point)) + ';') {
      hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return "zantrel-cli " + std::string(Version()) + " " + std::string(options.CommandName()) + ", " +
         Plural(setup.Session->Grid().Count(), "point") + " " + text + ", runs " +
         std::to_string(study.Definition.Runs) + ", seed " +
         (study.Seed ? std::to_string(*study.Seed) : std::string("drawn")) +
         (study.Definition.Trajectories ? ", trajectories" : "") +
         (study.Definition.Extras.Measures ? ", measures" : "") +
         (study.Definition.Extras.StrategyCounts ? ", strategy counts" : "") +
         (study.Part ? ", shard " + std::to_string(study.Part->Index) + "/" +
                           std::to_string(study.Part->Count)
                     : std::string()) +
         (setup.Session->Order() == StudyOrder::Interleaved ? ", interleaved" : "") +
         (study.Definition.SampledRounds ? ", sampled rounds" : "");
}

Setup Prepare(const StudyOptions& options, bool leader) {
  const RequestedStudy& study = options.Study;
  Setup setup;
  setup.Session = SessionOf(study);
  if (!leader) return setup;

  StudySession& session = *setup.Session;
  const StudyRequest& request = options.Request;
  // A large sweep's closing table is kept in scratch files as its points finish, rather than
  // every point's statistics in memory until the end; set before the outputs resume, so that the
  // runs resumed go the same way.
  if (request.Kind == KindOfStudy::Sweep && session.Grid().Count() >= studies::SpooledTablePoints) {
    session.SpoolSweepTable(ScratchFiles());
  }
  setup.Outputs = std::make_unique<StudyOutputs>(
      OutputNamesOf(request), session, request.Resume, study.Seed,
      StudyDescriber{&request, &study, ProvenanceOf("zantrel-cli", Version(), options.Words)});
  if (!setup.Outputs->Note().empty()) {
    std::cerr << "zantrel-cli: warning: " << MessageText(setup.Outputs->Note()) << '\n';
  }
  const std::optional<std::uint64_t> seed = study.Seed ? study.Seed : setup.Outputs->ResumedSeed();
  session.SetSeed(seed ? *seed : FirstSeedThatFits(session.SeedSpan(), [] {
    return SeedFromSystem(SeedRemedy);
  }));
  CheckFirstSeed(study, session.Seed());
  // Opened before the ranks agree to start, so that after that nothing may fail on rank 0 but
  // the study itself, which every rank learns of; changed only once they have agreed.
  setup.Outputs->Open(session);
  return setup;
}

}  // namespace

int StudyCommand(const StudyOptions& options, const ClusterSession& cluster) {
  Setup setup;
  std::optional<SetupFailure> failure;
  std::exception_ptr own;
  try {
    setup = Prepare(options, cluster.Leader());
  } catch (const std::exception& error) {
    failure = SetupFailure{ExitCodeOf(error), error.what()};
    own = std::current_exception();
  }
  if (cluster.Shared()) {
    const std::optional<SetupFailure> agreed = cluster.Agree(
        failure, failure ? std::string() : Fingerprint(options, setup), UsageExitCode);
    if (agreed) {
      if (!cluster.Leader()) return 0;  // rank 0 reports it and ends the job with its code
      if (own) std::rethrow_exception(own);
      if (agreed->ExitCode == UsageExitCode) throw UsageError(agreed->Message);
      throw std::runtime_error(agreed->Message);
    }
    // Rank 0 found the seed and what is already done.
    std::vector<std::uint64_t> shared = {setup.Session->Seed(),
                                         static_cast<std::uint64_t>(setup.Session->Done())};
    cluster.Share(shared);
    setup.Session->SetSeed(shared[0]);
    setup.Session->SetDone(static_cast<std::int64_t>(shared[1]));
  } else if (own) {
    std::rethrow_exception(own);
  }

  StudySession& session = *setup.Session;
  const StudySession::Executor execute =
      cluster.Shared() ? StudySession::Executor([&cluster, &options](
                                                    const StudyPlan& plan, const JobSequence& jobs,
                                                    const StudyCallbacks& callbacks) {
        cluster.RunStudy(plan, jobs, options.Jobs, callbacks, options.RankTimeout);
      })
                       : StudySession::Threads(options.Jobs);
  if (!cluster.Leader()) {
    execute(session.Plan(), session.Remaining(), {});
    return 0;
  }

  // The seed goes out first, so that a study cut short can be repeated or continued.
  const std::uint64_t seed = session.Seed();
  const StudyRequest& request = options.Request;
  const std::int64_t runs = options.Study.Definition.Runs;
  const bool invasion = request.Kind == KindOfStudy::Invasion;
  const bool sampled = options.Study.Definition.SampledRounds;
  const char* const unit = sampled ? "round" : "run";
  const auto lastOffset = static_cast<std::uint64_t>(SeedCount(options.Study) - 1);
  const JobSequence remaining = session.Remaining();
  const std::string jobs =
      std::to_string(options.Jobs) +
      (cluster.Shared() ? " on each of " + std::to_string(cluster.Size()) + " ranks" : "");
  std::cerr << "seed: " << seed << '\n' << "version: zantrel-cli " << Version() << "\n";
  if (sampled) {
    const std::int64_t mixes = session.Grid().Count();
    const std::int64_t perPair = session.Grid().At(0).Agents - 1;
    std::cerr << options.CommandName() << ": " << Plural(mixes / perPair, "pair") << " x "
              << perPair << " mixes x " << Plural(runs, "sampled round") << " (each its own seed, "
              << seed << ".." << seed + lastOffset << "), jobs: " << jobs << '\n';
  } else if (request.Kind != KindOfStudy::Batch) {
    const std::string seeds =
        session.IndependentFrom()
            ? std::string("seeds independent: ") + (invasion ? "pair" : "point") + " p's from " +
                  std::to_string(seed) + " + p x 2^32"
            : "seeds " + std::to_string(seed) + ".." + std::to_string(seed + lastOffset) +
                  (invasion ? " for every pair" : " at every point");
    std::cerr << options.CommandName() << ": "
              << Plural(session.Grid().Count(), invasion ? "ordered pair" : "point") << " x "
              << Plural(runs, "run") << " (" << seeds << "), jobs: " << jobs << '\n';
  } else {
    std::cerr << "study: " << StudyDescription(session.Grid().At(0)) << ", runs: " << runs
              << " (seeds " << seed << ".." << seed + lastOffset << "), jobs: " << jobs << '\n';
  }
  if (const std::optional<StudyShard>& part = options.Study.Part) {
    std::cerr << "shard: " << part->Index << "/" << part->Count << ", "
              << Plural(session.Jobs().Count, unit) << " of the study's " << session.JobCount()
              << '\n';
  }
  if (request.Resume) {
    std::cerr << "resume: " << session.Done() << " of " << Plural(session.Jobs().Count, unit)
              << " already in " << studies::MessageText(request.Output) << ", " << remaining.Count
              << " to run\n";
  }
  std::cerr << std::flush;

  StudyOutputs& outputs = *setup.Outputs;
  Progress progress(static_cast<std::uint64_t>(remaining.Count), stderr, isatty(STDERR_FILENO) == 1,
                    Progress::Clock::now(), options.CommandName(), std::string(unit) + "s");
  CancelToken cancel;
  // Under mpirun the job's launcher passes signals on to every rank; it keeps its own way.
  std::optional<InterruptsCancel> interrupts;
  if (!cluster.Shared()) interrupts.emplace(cancel);
  std::optional<FileSizeLimitFails> sizeLimit(std::in_place);
  try {
    session.Run(
        execute, outputs.Sink(),
        [&](std::int64_t finished) {
          progress.Update(static_cast<std::uint64_t>(finished), Progress::Clock::now());
        },
        &cancel);
  } catch (const studies::ThreadStartError& refused) {
    progress.Finish(static_cast<std::uint64_t>(session.Delivered()), Progress::Clock::now());
    throw UsageError(JobsRefusal("--jobs", refused.Asked(), refused.Started(), refused.what()));
  } catch (const StudyCancelled& cancelled) {
    progress.Finish(static_cast<std::uint64_t>(cancelled.Delivered), Progress::Clock::now());
    outputs.Close();
    if (!interrupts) throw;
    const int signal = interrupts->Received();
    interrupts.reset();
    std::cerr << "zantrel-cli: stopped by SIG" << SignalName(signal) << ": "
              << studies::MessageText(outputs.KeptText(session, cancelled.Delivered, Resuming))
              << '\n'
              << std::flush;
    // Ended as the signal would have ended it, so that the caller sees 128 + signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    throw;
  } catch (const RankSilent& silent) {
    progress.Finish(static_cast<std::uint64_t>(session.Delivered()), Progress::Clock::now());
    outputs.Close();
    throw std::runtime_error(std::string(silent.what()) + "; " +
                             outputs.KeptText(session, session.Delivered(), Resuming));
  } catch (const UsageError&) {
    throw;
  } catch (const std::runtime_error& failure) {
    // A write that failed (a full disk, a file size limit) or a run that failed: the rows before
    // it are whole, and a row cut short is dropped by --resume.
    progress.Finish(static_cast<std::uint64_t>(session.Delivered()), Progress::Clock::now());
    try {
      outputs.Close();
    } catch (const std::exception&) {
      // The files are as far as they were written; the first failure is the one to tell.
    }
    throw std::runtime_error(std::string(failure.what()) + "; " +
                             outputs.KeptText(session, session.Delivered(), Resuming));
  }
  sizeLimit.reset();
  interrupts.reset();
  progress.Finish(static_cast<std::uint64_t>(session.Delivered()), Progress::Clock::now());
  outputs.Close();

  session.WriteSummary(std::cout);
  std::cout << std::flush;
  if (!std::cout) throw std::runtime_error("writing to stdout failed");
  for (const std::string& warning : session.Warnings()) {
    std::cerr << "zantrel-cli: warning: " << studies::MessageText(warning) << '\n';
  }
  return 0;
}

}  // namespace zantrel::cli
