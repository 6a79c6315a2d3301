// SPDX-License-Identifier: MIT
#include "d88/input_file.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "d88/windows_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace d88 {

// Serves reads by position from one of two sources: a handle of the operating system, or a byte
// vector held in memory. Both ways of opening call close() first, so an object holds one source at
// a time and a failed open leaves it closed. readAt looks at inMemory_ before it uses the handle,
// and readMemory then returns a short count at the end as a file would. The Windows and POSIX
// halves define the same four methods and report failures through errno.
void InputFile::openMemory(std::vector<std::uint8_t> bytes,
                           const FileIdentity& identity) {
  close();
  memory_ = std::move(bytes);
  inMemory_ = true;
  // Measured on memory_, because bytes has been moved from by now.
  size_ = static_cast<std::int64_t>(memory_.size());
  identity_ = identity;
}

namespace {

// Bytes in memory are read as a file's would be: fewer at its end.
std::int32_t readMemory(const std::vector<std::uint8_t>& memory,
                        std::int64_t position, std::uint8_t* buffer,
                        std::int32_t length) {
  const auto size = static_cast<std::int64_t>(memory.size());
  // A position at or past the end gives 0, which also keeps rest positive below. With 10 bytes,
  // position 8 and length 4, rest is 2 and two bytes are copied.
  if (position >= size || length <= 0) return 0;
  const std::int64_t rest = size - position;
  const std::int32_t got =
      rest < length ? static_cast<std::int32_t>(rest) : length;
  std::memcpy(buffer, memory.data() + position, static_cast<std::size_t>(got));
  return got;
}

}  // namespace

#ifdef _WIN32

bool InputFile::open(const char* path) {
  close();
  std::wstring wide;
  if (!widen(path, wide)) {
    errno = EINVAL;
    return false;
  }
  // CreateFileW refuses a directory with "access denied"; say what it is.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it is ruled out first. A
  // missing file then goes on to CreateFileW, which gives the real error.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return false;
  }
  // Full sharing lets other programs read, write, rename or delete the file while it is open here.
  HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errnoFromWindows(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    // The handle is not in handle_ yet, so close() would not release it.
    CloseHandle(handle);
    errno = ESPIPE;
    return false;
  }
  handle_ = handle;
  // The high half is widened before the shift: a high half of 1 and a low half of 0 make
  // 4294967296.
  size_ = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
      info.nFileSizeLow);
  identity_.known = true;
  identity_.device = info.dwVolumeSerialNumber;
  identity_.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                   info.nFileIndexLow;
  return true;
}

void InputFile::close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  size_ = -1;
  identity_ = FileIdentity();
  inMemory_ = false;
  // Assigning a new vector gives the storage back, where clear() would keep the capacity.
  memory_ = std::vector<std::uint8_t>();
}

bool InputFile::isOpen() const { return handle_ != nullptr || inMemory_; }

std::int32_t InputFile::readAt(std::int64_t position, std::uint8_t* buffer,
                               std::int32_t length) {
  if (inMemory_) return readMemory(memory_, position, buffer, length);
  std::int32_t done = 0;
  while (done < length) {
    const auto at = static_cast<std::uint64_t>(position + done);
    // The offset travels with the request, so the read does not depend on where the file pointer
    // stands.
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), buffer + done,
                  static_cast<DWORD>(length - done), &got, &where)) {
      const DWORD error = GetLastError();
      // A read that starts at the end fails with this code. It is no error here: what earlier
      // rounds read is still returned.
      if (error == ERROR_HANDLE_EOF) break;
      errno = errnoFromWindows(error);
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::int32_t>(got);
  }
  return done;
}

#else

bool InputFile::open(const char* path) {
  close();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  // Holds the errno value until the descriptor is closed, since ::close may change errno.
  int refused = 0;
  if (fstat(fd, &status) != 0) {
    refused = errno;
  } else if (S_ISDIR(status.st_mode)) {
    refused = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    // A device is an image when it can seek (a disk, /dev/null); a FIFO, a
    // socket or a terminal cannot.
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
        lseek(fd, 0, SEEK_CUR) < 0) {
      refused = ESPIPE;
    } else {
      // O_NONBLOCK served the open alone; reads from the device should wait for their data.
      const int flags = fcntl(fd, F_GETFL);
      if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        refused = errno;
      }
    }
  }
  if (refused != 0) {
    ::close(fd);
    errno = refused;
    return false;
  }
  fd_ = fd;
  size_ =
      S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : -1;
  identity_.known = true;
  identity_.device = static_cast<std::uint64_t>(status.st_dev);
  identity_.file = static_cast<std::uint64_t>(status.st_ino);
  return true;
}

void InputFile::close() {
  // Nothing was written, so a failing close loses nothing.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = -1;
  identity_ = FileIdentity();
  inMemory_ = false;
  memory_ = std::vector<std::uint8_t>();
}

bool InputFile::isOpen() const { return fd_ >= 0 || inMemory_; }

std::int32_t InputFile::readAt(std::int64_t position, std::uint8_t* buffer,
                               std::int32_t length) {
  if (inMemory_) return readMemory(memory_, position, buffer, length);
  std::int32_t done = 0;
  while (done < length) {
    const ssize_t got =
        pread(fd_, buffer + done, static_cast<std::size_t>(length - done),
              static_cast<off_t>(position + done));
    if (got < 0) {
      // A signal came before any data. done is unchanged, so the same range is asked for again.
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<std::int32_t>(got);
    // Short only at the end of the file: asking again would just say so.
    if (got == 0 || done < length) break;
  }
  return done;
}

#endif

}  // namespace d88
