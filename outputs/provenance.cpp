#include "provenance.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

#include "extended.hpp"

namespace zantrel::outputs {

namespace {

// The system's name and release, and the machine, as the system reports them.
void AddSystem(studies::StudyProvenance& provenance) {
#ifdef _WIN32
  // The version that GetVersionEx reports depends on the program's manifest; the name and the
  // processor are what a reader needs.
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  const WORD architecture = info.wProcessorArchitecture;
  provenance.Platform.emplace_back("system", "Windows");
  provenance.Platform.emplace_back("machine",
                                   architecture == PROCESSOR_ARCHITECTURE_AMD64   ? "x86_64"
                                   : architecture == PROCESSOR_ARCHITECTURE_ARM64 ? "aarch64"
                                   : architecture == PROCESSOR_ARCHITECTURE_INTEL ? "x86"
                                                                                  : "unknown");
#else
  utsname system{};
  if (uname(&system) == 0) {
    provenance.Platform.emplace_back("system", std::string(system.sysname) + " " + system.release);
    provenance.Platform.emplace_back("machine", system.machine);
  }
#endif
}

}  // namespace

studies::StudyProvenance ProvenanceOf(const std::string& program, const std::string& version,
                                      std::vector<std::string> command, std::string call) {
  studies::StudyProvenance provenance;
  provenance.Program = program;
  provenance.Version = version;
  provenance.Command = std::move(command);
  provenance.Call = std::move(call);
  AddSystem(provenance);
#if defined(__clang__)
  provenance.Platform.emplace_back("compiler", "Clang " __clang_version__);
#elif defined(__GNUC__)
  provenance.Platform.emplace_back("compiler", "GCC " __VERSION__);
#endif
  provenance.Platform.emplace_back("extended_arithmetic", ExtendedImplementation);
  return provenance;
}

}  // namespace zantrel::outputs
