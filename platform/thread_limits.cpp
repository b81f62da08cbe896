/*
 * Words the message for a study that could not start all its worker threads. JobsRefusal joins the
 * option, the failure, the limits and the advice into one line; ThreadLimitsText supplies the
 * limits, a fixed phrase on Windows and elsewhere the values read anew at each call.
 */
#include "thread_limits.hpp"

#include <fstream>
#include <optional>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace zantrel {

#ifdef _WIN32

// Windows limits a process's threads only by the memory and address space their stacks take.
std::string ThreadLimitsText() {
  return "the memory and address space for the threads' stacks";
}

#else

namespace {

std::optional<rlim_t> Limit(int resource) {
  struct rlimit limit {};
  if (getrlimit(resource, &limit) != 0) return std::nullopt;
  // The soft limit is the one in force; the hard one only bounds how far it can be raised.
  return limit.rlim_cur;
}

std::string Bytes(rlim_t bytes) {
  // RLIM_INFINITY is itself a number, so it must be caught before the shift turns it into a size.
  if (bytes == RLIM_INFINITY) return "unlimited";
  // The shift divides by 1048576 and rounds down: 8388608 bytes give 8 MiB, 1000000 give 0 MiB.
  return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

std::string ThreadLimitsText() {
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (const auto tasks = Limit(RLIMIT_NPROC)) {
    add((*tasks == RLIM_INFINITY ? std::string("unlimited") : std::to_string(*tasks)) +
        " processes and threads per user (ulimit -u)");
  }
  std::ifstream threadsMax("/proc/sys/kernel/threads-max");
  // Without a readable file the extraction fails and the part is skipped.
  if (long long most = 0; threadsMax >> most) {
    add(std::to_string(most) + " threads in all (kernel.threads-max)");
  }
  if (const auto stack = Limit(RLIMIT_STACK)) {
    add(Bytes(*stack) + " of stack per thread (ulimit -s)");
  }
  if (const auto space = Limit(RLIMIT_AS)) {
    add(*space == RLIM_INFINITY ? std::string("unlimited address space (ulimit -v)")
                                : Bytes(*space) + " of address space (ulimit -v)");
  }
  return text;
}

#endif

std::string JobsRefusal(const std::string& option, int asked, int started,
                        const std::string& failure) {
  const std::string given = option.ends_with('=') ? option : option + ' ';
  // With none started, the number would be 0, so the advice names no number.
  return given + std::to_string(asked) + ": " + failure +
         "; the system's limits: " + ThreadLimitsText() + ": give " +
         (started > 0 ? given + std::to_string(started) + " or fewer" : "fewer jobs");
}

}  // namespace zantrel
