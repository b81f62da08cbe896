/*
 * Makes temporary streams on demand: each call of the returned function creates a uniquely named
 * file, opens it for binary reading and writing and arranges its removal, so that the caller has
 * no name to clean up. A file that cannot be made or opened throws.
 */
#include "scratch_files.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "files.hpp"

namespace zantrel::cli {

namespace {

#ifdef _WIN32
// An open file cannot be removed on Windows: a scratch file goes when it is closed.
class ClosingScratchFile final : public std::fstream {
 public:
  ClosingScratchFile(const std::string& path, std::ios::openmode mode)
      : std::fstream(path, mode), path_(path) {}
  ~ClosingScratchFile() override {
    // Closed here because the base class would close it only after this body, too late for the
    // removal.
    close();
    std::remove(path_.c_str());
  }

 private:
  std::string path_;
};
#endif

}  // namespace

studies::ScratchStreams ScratchFiles() {
  return []() -> std::unique_ptr<std::iostream> {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::string path = (folder / "zantrel-scratch-XXXXXX").string();
    const int descriptor = MakeUniqueFile(path.data());
    if (descriptor < 0) {
      throw std::runtime_error("cannot make a scratch file in " + folder.string() + ": " +
                               std::strerror(errno) + " (TMPDIR names another folder)");
    }
    const auto mode = std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary;
#ifdef _WIN32
    close(descriptor);
    std::unique_ptr<std::fstream> file = std::make_unique<ClosingScratchFile>(path, mode);
#else
    auto file = std::make_unique<std::fstream>(path, mode);
    // Only the name goes, and only after the stream has opened it; the file itself lives until the
    // stream closes.
    unlink(path.c_str());
    close(descriptor);
#endif
    if (!*file) throw std::runtime_error("cannot open the scratch file " + path);
    return file;
  };
}

}  // namespace zantrel::cli
