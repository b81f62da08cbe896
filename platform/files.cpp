/*
 * Gives one set of file operations two bodies, Windows calls or POSIX ones, of which one is
 * compiled. Windows failures of the identity, unique-file and rename functions pass through
 * ErrnoOf, so callers see errno values on either system. A path and a descriptor reach their
 * identity through one shared helper per system, so the two results can be compared.
 */
#include "files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <random>
#else
#include <unistd.h>
#endif

namespace zantrel {

#ifdef _WIN32

namespace {

// Several Windows codes share one errno, such as a sharing violation and a denied access, both
// EACCES; a code not listed becomes EIO.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    errno = ErrnoOf(GetLastError());
    return std::nullopt;
  }
  // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 2 give
  // 0x100000002.
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  // Folders open only with backup semantics; nothing is read or written.
  const HANDLE handle = CreateFileA(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return std::nullopt;
  }
  const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> IdentityOfDescriptor(int descriptor) {
  // The handle still belongs to the descriptor, so it is not closed here.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return std::nullopt;
  }
  return IdentityOfHandle(handle);
}

int MakeUniqueFile(char* pathTemplate) {
  const std::size_t length = std::strlen(pathTemplate);
  if (length < 6 || std::strcmp(pathTemplate + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t k = length - 6; k < length; ++k) {
      // sizeof counts the closing null, so 37 - 1 leaves 36 characters, indexes 0 to 35.
      pathTemplate[k] = Letters[source() % (sizeof Letters - 1)];
    }
    // CREATE_NEW tests for the name and makes the file in one step, so two processes cannot both
    // be given one name.
    const HANDLE handle = CreateFileA(pathTemplate, GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      // On success the descriptor owns the handle, and closing it closes both; on failure the
      // handle and the new file still have to be cleaned up here.
      const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
      if (descriptor < 0) {
        CloseHandle(handle);
        DeleteFileA(pathTemplate);
        errno = EMFILE;
      }
      return descriptor;
    }
    // Only a taken name is worth another try; other errors end the search at once.
    if (GetLastError() != ERROR_FILE_EXISTS) {
      errno = ErrnoOf(GetLastError());
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

bool RemoveFileNow(const char* path) {
  return DeleteFileA(path) != 0;
}

int RenameOver(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, as rename does between file
  // systems.
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return ErrnoOf(GetLastError());
}

void UseBinaryStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

#else

namespace {

std::optional<FileIdentity> IdentityOfStatus(int found, const struct stat& status) {
  if (found != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat status {};
  // stat follows links, so a symbolic link and its target give equal identities.
  const int found = stat(path.c_str(), &status);
  return IdentityOfStatus(found, status);
}

std::optional<FileIdentity> IdentityOfDescriptor(int descriptor) {
  struct stat status {};
  const int found = fstat(descriptor, &status);
  return IdentityOfStatus(found, status);
}

int MakeUniqueFile(char* pathTemplate) {
  return mkstemp(pathTemplate);
}

bool RemoveFileNow(const char* path) {
  return unlink(path) == 0;
}

int RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void UseBinaryStandardStreams() {}

#endif

}  // namespace zantrel
