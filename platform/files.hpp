#pragma once

#include <fcntl.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zantrel {

// Flags of open() that one system has and the other lacks, 0 where they are missing: not
// waiting on a FIFO without a writer, not taking a terminal as the controlling one, not handing
// the file to child processes, and bytes as they are (Windows' text mode would turn "\n" into
// "\r\n"), and not following a symbolic link at the name itself.
#ifdef _WIN32
inline constexpr int OpenNoFollow = 0;
inline constexpr int OpenNonBlocking = 0;
inline constexpr int OpenNoTerminal = 0;
inline constexpr int OpenNoInherit = _O_NOINHERIT;
inline constexpr int OpenBinary = _O_BINARY;
#else
inline constexpr int OpenNoFollow = O_NOFOLLOW;
inline constexpr int OpenNonBlocking = O_NONBLOCK;
inline constexpr int OpenNoTerminal = O_NOCTTY;
inline constexpr int OpenNoInherit = O_CLOEXEC;
inline constexpr int OpenBinary = 0;
#endif

// What tells two names of one file from two files: its device (volume) and its number there.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Number = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file that `path` leads to, its links followed, or the one open at `descriptor`; nothing,
// with errno set, where there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);
std::optional<FileIdentity> IdentityOfDescriptor(int descriptor);

// Makes a new file from `pathTemplate`, whose name ends in XXXXXX, and opens it for writing, as
// mkstemp does: the name made is written into the template; -1 with errno set when none can be
// made. On Windows the file can be removed while it is open.
int MakeUniqueFile(char* pathTemplate);

// Removes the file `path`: safe in a signal handler, and on Windows also while it is open.
// Whether it is gone.
bool RemoveFileNow(const char* path);

// Renames `from` over `to`, which it replaces: 0, or the errno of the failure.
int RenameOver(const std::string& from, const std::string& to);

// On Windows stdin, stdout and stderr carry their bytes as they are, as elsewhere.
void UseBinaryStandardStreams();

}  // namespace zantrel
