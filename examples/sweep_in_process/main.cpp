// A sweep run in process through the studies library alone: no command line, no files, no Qt,
// no MPI. Three values of the benefit for "C/I_Alt", twenty runs each on two threads, then the
// sweep's table as `zantrel-cli sweep` prints it.
#include <cstdio>
#include <exception>

#include "decimal_range.hpp"
#include "study_error.hpp"
#include "study_session.hpp"

int main() {
  using namespace zantrel::studies;
  try {
    StudySpec study;
    study.Sweep = true;
    study.Design.Fixed = {{"scenario", "C/I_Alt"}, {"rounds", "30"}};
    study.Design.Varied = {{"benefit", DecimalRange("1.5", "1.5", "4.5", 10)}};
    study.Runs = 20;

    StudySession session(study);
    session.SetSeed(1);
    std::int64_t rows = 0;
    session.Run(StudySession::Threads(2), {[&](const std::string&) { ++rows; }, {}});
    std::printf("%lld rows\n%s", static_cast<long long>(rows), session.SummaryText().c_str());
  } catch (const StudyError& error) {
    std::fprintf(stderr, "bad study: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
