#pragma once

#include <string>

namespace zantrel {

// The system's limits on the threads a process can start, for the message of a study whose
// worker threads could not all be started: "N processes and threads per user (ulimit -u), M
// threads in all (kernel.threads-max), S of stack per thread (ulimit -s) in A of address space
// (ulimit -v)"; a limit that cannot be read is left out.
std::string ThreadLimitsText();

// The refusal of a number of jobs whose threads could not all be started: `failure` (which
// thread failed, and why) with the system's limits and the most that started, as `option`
// ("--jobs" or "jobs=") takes it: "--jobs 5000: cannot start worker thread 4094 of 5000:
// Resource temporarily unavailable; the system's limits: ...: give --jobs 4093 or fewer".
std::string JobsRefusal(const std::string& option, int asked, int started,
                        const std::string& failure);

}  // namespace zantrel
