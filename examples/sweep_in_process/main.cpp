// A sweep run in process through the studies library alone: no command line, no files, no Qt,
// no MPI. Three values of the benefit for "C/I_Alt", twenty runs each on two threads, then the
// sweep's table as `zantrel-cli sweep` prints it. The study is asked for as every front end asks
// for one, a StudyRequest, and checked by the library.
#include <cstdio>
#include <exception>

#include "study_error.hpp"
#include "study_request.hpp"

int main() {
  using namespace zantrel::studies;
  try {
    StudyRequest request;
    request.Kind = KindOfStudy::Sweep;
    request.Fixed = {{"scenario", "C/I_Alt"}, {"rounds", "30"}};
    request.Varied = {"benefit=1.5:1.5:4.5"};
    request.Runs = "20";
    request.Seed = "1";
    const RequestedStudy study = StudyOf(request);

    const std::unique_ptr<StudySession> session = SessionOf(study);
    CheckFirstSeed(study, *study.Seed);
    session->SetSeed(*study.Seed);
    std::int64_t rows = 0;
    session->Run(StudySession::Threads(2), {[&](const std::string&) { ++rows; }, {}});
    std::printf("%lld rows\n%s", static_cast<long long>(rows), session->SummaryText().c_str());
  } catch (const StudyError& error) {
    std::fprintf(stderr, "bad study: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
