#include "plugin_library.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace zantrel::cli {

namespace {

namespace fs = std::filesystem;

// The folder of this program's file, whatever the name it was started by.
fs::path ProgramFolder() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  return fs::path(std::string(buffer.data(), static_cast<std::size_t>(length))).parent_path();
}

// Where the plugin may lie: beside the program (the build tree), then in the installed library
// folder.
std::vector<fs::path> Candidates(const char* file) {
  const fs::path folder = ProgramFolder();
  if (folder.empty()) return {};
  return {folder / file, (folder / ZANTREL_PLUGIN_INSTALL_DIR / file).lexically_normal()};
}

}  // namespace

const void* OpenPlugin(const PluginKind& kind) {
  const std::string unavailable = std::string(kind.Purpose) + " is not available: ";
  const std::vector<fs::path> candidates = Candidates(kind.File);
  for (const fs::path& path : candidates) {
    if (access(path.c_str(), F_OK) != 0) continue;
    // Kept open to the end of the process: neither Qt nor MPI can be unloaded cleanly. The symbols
    // stay the plugin's own; the libraries it loads resolve theirs among themselves.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = dlerror();
      throw std::runtime_error(unavailable + "cannot load " + path.string() + ": " +
                               (reason != nullptr ? reason : "unknown error"));
    }
    using Entry = const void* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, kind.Entry));
    const void* table = entry != nullptr ? entry() : nullptr;
    // Every table begins with its stamp.
    const char* stamp = table != nullptr ? *static_cast<const char* const*>(table) : nullptr;
    if (stamp == nullptr || std::strcmp(stamp, kind.Stamp) != 0) {
      throw std::runtime_error(unavailable + path.string() + " is not the " + kind.Purpose +
                               " plugin of this zantrel-cli (build " + kind.Stamp +
                               "): install the two together");
    }
    return table;
  }
  std::string places;
  for (const fs::path& path : candidates) {
    places += (places.empty() ? "" : " or ") + path.parent_path().string();
  }
  throw std::runtime_error(unavailable + "its plugin " + kind.File + " is missing" +
                           (places.empty() ? "" : " (looked in " + places + ")") +
                           "; install it with zantrel-cli");
}

}  // namespace zantrel::cli
