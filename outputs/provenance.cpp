#include "provenance.hpp"

#include <sys/utsname.h>

#include "extended.hpp"

namespace zantrel::outputs {

studies::StudyProvenance ProvenanceOf(const std::string& program, const std::string& version,
                                      std::vector<std::string> command, std::string call) {
  studies::StudyProvenance provenance;
  provenance.Program = program;
  provenance.Version = version;
  provenance.Command = std::move(command);
  provenance.Call = std::move(call);
  utsname system{};
  if (uname(&system) == 0) {
    provenance.Platform.emplace_back("system", std::string(system.sysname) + " " + system.release);
    provenance.Platform.emplace_back("machine", system.machine);
  }
#if defined(__clang__)
  provenance.Platform.emplace_back("compiler", "Clang " __clang_version__);
#elif defined(__GNUC__)
  provenance.Platform.emplace_back("compiler", "GCC " __VERSION__);
#endif
  provenance.Platform.emplace_back("extended_arithmetic", ExtendedImplementation);
  return provenance;
}

}  // namespace zantrel::outputs
