#include "scratch_files.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zantrel::cli {

studies::ScratchStreams ScratchFiles() {
  return []() -> std::unique_ptr<std::iostream> {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::string path = (folder / "zantrel-scratch-XXXXXX").string();
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0) {
      throw std::runtime_error("cannot make a scratch file in " + folder.string() + ": " +
                               std::strerror(errno) + " (TMPDIR names another folder)");
    }
    auto file = std::make_unique<std::fstream>(
        path, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    unlink(path.c_str());
    close(descriptor);
    if (!*file) throw std::runtime_error("cannot open the scratch file " + path);
    return file;
  };
}

}  // namespace zantrel::cli
