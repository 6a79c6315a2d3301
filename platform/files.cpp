// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

using d88::FileIdentity;

namespace {

// The name of the temporary file that becomes `path`: hidden beside it, and
// unique to this process and attempt.
std::string temporaryName(const std::string& path, unsigned long process,
                          int attempt) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameAt) + "." + path.substr(nameAt) + "." +
         std::to_string(process) + "-" + std::to_string(attempt) + ".tmp";
}

constexpr int kTemporaryAttempts = 100;

#ifdef _WIN32
bool sameAsImage(const std::wstring& path, const FileIdentity& image) {
  HANDLE handle = CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  FileIdentity target;
  if (GetFileInformationByHandle(handle, &info)) {
    target.known = true;
    target.device = info.dwVolumeSerialNumber;
    target.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                  info.nFileIndexLow;
  }
  CloseHandle(handle);
  return sameFile(target, image);
}

#else
// The process ID, asked once: temporary names need it for every file.
unsigned long processId() {
  static const unsigned long id = static_cast<unsigned long>(getpid());
  return id;
}

#endif

}  // namespace

#ifdef _WIN32

int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const FileIdentity& image) {
  std::wstring widePath;
  if (!widen(path.c_str(), widePath)) return EINVAL;
  if (sameAsImage(widePath, image)) return kIsTheImage;
  std::wstring wideTemporary;
  HANDLE out = INVALID_HANDLE_VALUE;
  for (int attempt = 0; out == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string temporary =
        temporaryName(path, GetCurrentProcessId(), attempt);
    if (!widen(temporary.c_str(), wideTemporary)) return EINVAL;
    out = CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS || attempt + 1 >= kTemporaryAttempts) {
        return errnoFromWindows(error);
      }
    }
  }
  DWORD error = 0;
  for (std::size_t done = 0; done < size && error == 0;) {
    const std::size_t rest = size - done;
    const DWORD chunk = rest < 0x40000000 ? static_cast<DWORD>(rest)
                                          : static_cast<DWORD>(0x40000000);
    DWORD written = 0;
    if (!WriteFile(out, data + done, chunk, &written, nullptr)) {
      error = GetLastError();
    }
    done += written;
  }
  if (!CloseHandle(out) && error == 0) error = GetLastError();
  if (error == 0 && !MoveFileExW(wideTemporary.c_str(), widePath.c_str(),
                                 MOVEFILE_REPLACE_EXISTING)) {
    error = GetLastError();
  }
  if (error != 0) {
    DeleteFileW(wideTemporary.c_str());
    return errnoFromWindows(error);
  }
  return 0;
}

#else

int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const FileIdentity& image) {
  // The one look at what stands there: the image itself, by any link.
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    const FileIdentity target = {true,
                                 static_cast<std::uint64_t>(status.st_dev),
                                 static_cast<std::uint64_t>(status.st_ino)};
    if (sameFile(target, image)) return kIsTheImage;
  } else if (errno != ENOENT && errno != ELOOP) {
    // Whether it is the image cannot be told; leave it alone.
    return errno;
  }
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = temporaryName(path, processId(), attempt);
    // The mode a plain create gives: 0666 less the umask.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                0666);
    if (fd < 0 && (errno != EEXIST || attempt + 1 >= kTemporaryAttempts)) {
      return errno;
    }
  }
  int error = 0;
  for (std::size_t done = 0; done < size && error == 0;) {
    const ssize_t written = ::write(fd, data + done, size - done);
    if (written < 0) {
      if (errno != EINTR) error = errno;
    } else if (written == 0) {
      error = EIO;
    } else {
      done += static_cast<std::size_t>(written);
    }
  }
  // A full disk may show only when the file is closed.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  return 0;
}

#endif

std::string makeDirectories(const std::string& path) {
  std::error_code error;
  namespace fs = std::filesystem;
  const fs::path where = fs::u8path(path);
  fs::create_directories(where, error);
  if (error) return error.message();
  // An existing file of that name is no directory to write into.
  if (!fs::is_directory(where, error)) {
    return error ? error.message() : std::strerror(ENOTDIR);
  }
  return "";
}

}  // namespace platform
