/*
 * Settles whether this process works alone or as one rank of an MPI job, and gives the ranks their
 * joint steps. ZANTREL_STUDIES_MPI selects one of two sets of bodies for the constructor,
 * destructor, Agree and Share. With MPI, the constructor joins the job, collects the host names
 * and works out the default thread count. Agree and Share are collective calls after that, so
 * every rank must reach them in the same order. While joined_ is false, they and the destructor
 * make no MPI call.
 */
#include "cluster.hpp"

#include <sched.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "launched_size.hpp"
#include "study_error.hpp"

#ifdef ZANTREL_STUDIES_MPI
#include <mpi.h>
#endif

namespace zantrel::studies {

namespace {

// The standard library reports 0 when it cannot tell the number of cores; that counts as one.
int EveryCore() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

#ifdef ZANTREL_STUDIES_MPI

constexpr int HostLength = 64;
constexpr int MessageLength = 2000;

// What a rank sends in Agree: its exit code (0 for none) and its message.
constexpr int FingerprintLength = 512;

// Travels as raw bytes, so it must stay trivially copyable, without pointers or strings, and have
// the same layout on every rank. The zeroed arrays, filled to at most one byte less than their
// length, always end in a null; longer texts are cut.
struct AgreeRecord {
  int Stop = 0;  // this rank is not to go on
  int ExitCode = 0;
  char Message[MessageLength] = {};
  char Fingerprint[FingerprintLength] = {};
};

void Check(int result, const char* what) {
  if (result != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + what + " failed");
}

#endif

}  // namespace

// Leaves the defaults of rank 0 of 1 with joined_ false, so this object works without MPI.
Cluster::Cluster() : defaultJobs_(EveryCore()) {}

const Cluster& Cluster::Alone() {
  static const Cluster alone;
  return alone;
}

std::string Cluster::Describe(int rank) const {
  std::string text = "rank " + std::to_string(rank);
  // An object that joined no job has no host names, so the text is then just the rank.
  if (rank >= 0 && static_cast<std::size_t>(rank) < hosts_.size()) {
    text += " (" + hosts_[static_cast<std::size_t>(rank)] + ")";
  }
  return text;
}

#ifndef ZANTREL_STUDIES_MPI

Cluster::Cluster(int&, char**&) {
  defaultJobs_ = EveryCore();
  const int launched = LaunchedSize();
  if (launched > 1) {
    throw StudyError("this zantrel-cli was built without MPI, yet started as one of " +
                     std::to_string(launched) +
                     " processes, each of which would run the whole study into the same files: "
                     "build it with MPI (libopenmpi-dev) or start a single process");
  }
}

Cluster::~Cluster() = default;

std::optional<SetupFailure> Cluster::Agree(const std::optional<SetupFailure>& mine,
                                           const std::string&, int) const {
  // With a single process its own failure is the verdict, and there is no other fingerprint to
  // compare.
  return mine;
}

void Cluster::Share(std::vector<std::uint64_t>&) const {}

#else

Cluster::Cluster(int& argc, char**& argv) {
  defaultJobs_ = EveryCore();
  // Leaves the process as rank 0 of 1. A launched size of 1 still goes on to join.
  if (LaunchedSize() == 0) return;
  // Only the main thread of each rank talks to the others; the worker threads only run.
  int provided = 0;
  Check(MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided), "MPI_Init_thread");
  joined_ = true;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);

  char host[HostLength] = {};
  // A name that is cut may come back without its null; the zeroed last byte, kept out of the call,
  // supplies it.
  gethostname(host, HostLength - 1);
  std::vector<char> hosts(static_cast<std::size_t>(size_) * HostLength);
  // Every rank fills one slot of fixed length, so the name of rank 2 starts at byte 128.
  MPI_Allgather(host, HostLength, MPI_CHAR, hosts.data(), HostLength, MPI_CHAR, MPI_COMM_WORLD);
  for (int r = 0; r < size_; ++r) {
    const char* name = hosts.data() + static_cast<std::size_t>(r) * HostLength;
    hosts_.emplace_back(name, strnlen(name, HostLength));
  }

  // The CPUs of each rank on this node: a rank shares its CPUs with every rank whose set
  // overlaps its own, itself included.
  cpu_set_t mine;
  CPU_ZERO(&mine);
  // If the system does not tell the CPU set, the rank is taken to be free to run on every core.
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) {
    for (int cpu = 0; cpu < EveryCore() && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &mine);
  }
  MPI_Comm node = MPI_COMM_NULL;
  // Groups the ranks that can share memory, those of one node. CPU numbers mean the same thing
  // only within a node, so the sets are compared only there.
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, rank_, MPI_INFO_NULL, &node);
  int nodeSize = 1;
  MPI_Comm_size(node, &nodeSize);
  std::vector<cpu_set_t> sets(static_cast<std::size_t>(nodeSize));
  MPI_Allgather(&mine, sizeof mine, MPI_BYTE, sets.data(), sizeof mine, MPI_BYTE, node);
  MPI_Comm_free(&node);
  int sharing = 0;
  for (cpu_set_t& other : sets) {
    cpu_set_t both;
    CPU_AND(&both, &mine, &other);
    if (CPU_COUNT(&both) > 0) ++sharing;
  }
  // Four unbound ranks on 16 CPUs all overlap and get 16 / 4 = 4 threads each; bound to 4 separate
  // CPUs each, they get 4 / 1 = 4. Three ranks on the same 2 CPUs would get 0, which the outer max
  // raises to 1.
  defaultJobs_ = std::max(1, CPU_COUNT(&mine) / std::max(1, sharing));
}

Cluster::~Cluster() {
  // MPI_Finalize would wait for a lost rank forever.
  if (joined_ && !abandoned_) MPI_Finalize();
}

// Gathers a record from every rank at rank 0, which alone decides, and broadcasts the verdict. A
// rank with nothing to report must still call it, or the others would wait.
std::optional<SetupFailure> Cluster::Agree(const std::optional<SetupFailure>& mine,
                                           const std::string& fingerprint,
                                           int mismatchExitCode) const {
  if (!joined_) return mine;
  AgreeRecord record;
  if (mine) {
    record.Stop = 1;
    record.ExitCode = mine->ExitCode;
    std::strncpy(record.Message, mine->Message.c_str(), MessageLength - 1);
  }
  std::strncpy(record.Fingerprint, fingerprint.c_str(), FingerprintLength - 1);
  // Only the root of a gather needs room for the records; the other ranks pass an empty buffer.
  std::vector<AgreeRecord> all(Leader() ? static_cast<std::size_t>(size_) : 0);
  MPI_Gather(&record, sizeof record, MPI_BYTE, all.data(), sizeof record, MPI_BYTE, 0,
             MPI_COMM_WORLD);
  AgreeRecord verdict;
  if (Leader()) {
    // Ranks are looked at in order and the first problem ends the loop: if rank 1 differs in
    // fingerprint and rank 3 failed, only rank 1 is reported.
    for (int r = 0; r < size_; ++r) {
      const AgreeRecord& from = all[static_cast<std::size_t>(r)];
      std::string message;
      // Stop is kept apart from the exit code because a rank that only printed its help stops with
      // code 0.
      if (from.Stop != 0) {
        verdict.Stop = 1;
        verdict.ExitCode = from.ExitCode;
        // An empty message stays empty, without a rank name, so that there is still nothing to
        // print.
        message = r == 0 || from.Message[0] == '\0' ? std::string(from.Message)
                                                    : Describe(r) + ": " + from.Message;
      } else if (std::strcmp(from.Fingerprint, all[0].Fingerprint) != 0 && all[0].Stop == 0) {
        // Started with other options, another experiment file or another build.
        verdict.Stop = 1;
        verdict.ExitCode = mismatchExitCode;
        message = Describe(r) + " was started for another study than rank 0: \"" +
                  from.Fingerprint + "\" where rank 0 has \"" + all[0].Fingerprint +
                  "\"; start every rank with the same command and files";
      } else {
        continue;
      }
      std::strncpy(verdict.Message, message.c_str(), MessageLength - 1);
      break;
    }
  }
  MPI_Bcast(&verdict, sizeof verdict, MPI_BYTE, 0, MPI_COMM_WORLD);
  if (verdict.Stop == 0) return std::nullopt;
  return SetupFailure{verdict.ExitCode, verdict.Message};
}

void Cluster::Share(std::vector<std::uint64_t>& values) const {
  if (!joined_) return;
  // The count is each rank's own, so every rank must pass a vector already sized like rank 0's;
  // nothing is resized here.
  MPI_Bcast(values.data(), static_cast<int>(values.size()), MPI_UINT64_T, 0, MPI_COMM_WORLD);
}

#endif

}  // namespace zantrel::studies
