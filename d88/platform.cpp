// SPDX-License-Identifier: MIT
#include "d88/platform.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace d88 {

namespace {

// The name of the temporary file that becomes `path`: hidden beside it, and
// unique to this process and attempt.
std::string temporaryName(const std::string& path, unsigned long process,
                          int attempt) {
  // Either slash ends the directory part. Path "out/a.d88", process 42 and attempt 0 give
  // "out/.a.d88.42-0.tmp". Staying in the same directory matters, because a rename cannot cross
  // file systems.
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameAt) + "." + path.substr(nameAt) + "." +
         std::to_string(process) + "-" + std::to_string(attempt) + ".tmp";
}

// Attempts run from 0 to 99, and only a name already taken leads to another one.
constexpr int kTemporaryAttempts = 100;

}  // namespace

#ifdef _WIN32

// Converts in two passes: the first, without a buffer, asks for the length, the second fills the
// string. The -1 makes the length count the terminator, so "abc" measures 4 and ends as 3
// characters. MB_ERR_INVALID_CHARS makes malformed UTF-8 fail instead of being replaced.
bool widen(const char* text, std::wstring& wide) {
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(),
                          length) != length) {
    return false;
  }
  wide.pop_back();  // the terminator, which c_str() gives anyway
  return true;
}

// Several Windows codes share one errno value, so the exact cause is lost: a sharing violation
// reads as EACCES. A code not listed becomes EIO.
int errnoFromWindows(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return EISDIR;
    default:
      return EIO;
  }
}

namespace {

// Converts UTF-16 to UTF-8.
std::string narrow(const wchar_t* text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr,
                      nullptr);
  // The measured length counts the terminator, which std::string keeps by itself.
  out.resize(static_cast<std::size_t>(length) - 1);
  return out;
}

// GetConsoleMode succeeds only on a console, so a stream sent to a file or pipe gives null. The
// handle belongs to the C runtime and must not be closed here.
HANDLE consoleHandle(std::FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return handle;
}

bool sameAsImage(const std::wstring& path, const FileIdentity& image) {
  // Access 0 is enough to ask for the identity, and FILE_FLAG_BACKUP_SEMANTICS lets a directory be
  // opened too. Symlinks are followed, so a link to the image is recognised.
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

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) strings_.push_back(narrow(wide[i]));
    // The array and its strings are one block, freed by one call.
    LocalFree(wide);
  } else {
    for (int i = 0; i < argc; ++i) strings_.emplace_back(argv[i]);
  }
  // Pointers are taken only once strings_ has its final size. Growth moves the strings, and a
  // short one may keep its characters inside the object, so an earlier pointer would dangle.
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

ConsoleStream::ConsoleStream(std::FILE* stream) : stream_(stream) {
  if (consoleHandle(stream) != nullptr) kind_ = Kind::kWindowsConsole;
}

void ConsoleStream::write(const std::string& bytes, const std::string& utf8) {
  if (kind_ == Kind::kWindowsConsole) {
    std::wstring wide;
    HANDLE handle = consoleHandle(stream_);
    DWORD written = 0;
    // WriteConsoleW bypasses the stream's buffer, so what is waiting there has to go out first to
    // keep the order.
    std::fflush(stream_);
    if (handle == nullptr || !widen(utf8.c_str(), wide) ||
        !WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                       &written, nullptr)) {
      if (error_ == 0) error_ = EIO;
    }
    return;
  }
  // Only the first failure is recorded, so later ones cannot hide the cause. EIO stands in when
  // errno was left at 0.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() &&
      error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  // The C runtime gives standard error a buffer on its first fwrite; an
  // error message must not wait behind later output.
  if (stream_ == stderr) flush();
}

int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const FileIdentity& image) {
  std::wstring widePath;
  if (!widen(path.c_str(), widePath)) return EINVAL;
  // Compared before any file is created, so this answer leaves the directory untouched.
  if (sameAsImage(widePath, image)) return kIsTheImage;
  std::wstring wideTemporary;
  HANDLE out = INVALID_HANDLE_VALUE;
  for (int attempt = 0; out == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string temporary =
        temporaryName(path, GetCurrentProcessId(), attempt);
    if (!widen(temporary.c_str(), wideTemporary)) return EINVAL;
    // CREATE_NEW fails on an existing name, so no other file is overwritten, and share mode 0
    // keeps others from opening the unfinished one.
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
    // WriteFile takes a 32-bit count, so the data goes in chunks of at most 1 GiB: 2.5 GiB is
    // written as 1, 1 and 0.5.
    const DWORD chunk = rest < 0x40000000 ? static_cast<DWORD>(rest)
                                          : static_cast<DWORD>(0x40000000);
    DWORD written = 0;
    if (!WriteFile(out, data + done, chunk, &written, nullptr)) {
      error = GetLastError();
    }
    done += written;
  }
  // Closed before the move, since a handle opened without sharing would block the rename. An
  // earlier write error is kept over a close error.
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

namespace {

bool localeTakesUtf8() {
  // Ask the user's locale without leaving the program in it.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied into a string because the next setlocale call may overwrite what current points to.
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  // The empty name selects the locale that the environment asks for.
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 ||
                                  std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// The process ID, asked once: temporary names need it for every file.
unsigned long processId() {
  static const unsigned long id = static_cast<unsigned long>(getpid());
  return id;
}

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  // Stops at a null entry even when argc promises more, and gives no arguments for a null argv.
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    strings_.emplace_back(argv[i]);
  }
  for (std::string& s : strings_) pointers_.push_back(s.data());
  // The closing null follows the C convention for argv, and argc() leaves it out of its count.
  pointers_.push_back(nullptr);
}

ConsoleStream::ConsoleStream(std::FILE* stream) : stream_(stream) {
  // The locale is asked only for a terminal; a redirected stream stays at kBytes.
  if (isatty(fileno(stream)) && localeTakesUtf8()) {
    kind_ = Kind::kUtf8Terminal;
  }
}

void ConsoleStream::write(const std::string& bytes, const std::string& utf8) {
  const std::string& text = kind_ == Kind::kUtf8Terminal ? utf8 : bytes;
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() &&
      error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
}

int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const FileIdentity& image) {
  // The one look at what stands there: the image itself, by any link.
  struct stat status;
  // stat follows links. ENOENT and ELOOP mean that the name leads to no file, so it cannot be the
  // image and the replacement goes on.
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
    // O_EXCL turns a taken name into EEXIST, which moves on to the next attempt; any other error,
    // or attempt 99, ends the search.
    if (fd < 0 && (errno != EEXIST || attempt + 1 >= kTemporaryAttempts)) {
      return errno;
    }
  }
  int error = 0;
  for (std::size_t done = 0; done < size && error == 0;) {
    // One call may take fewer bytes than asked, so the loop goes on from done.
    const ssize_t written = ::write(fd, data + done, size - done);
    if (written < 0) {
      if (errno != EINTR) error = errno;
    } else if (written == 0) {
      // Without an error here, a write that takes nothing would repeat forever.
      error = EIO;
    } else {
      done += static_cast<std::size_t>(written);
    }
  }
  // A full disk may show only when the file is closed.
  if (::close(fd) != 0 && error == 0) error = errno;
  // The rename swaps the file in one step, so another process sees either the old content or all
  // of the new.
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

bool ConsoleStream::flush() {
  // The stream's error flag stays set, so a write that failed earlier makes this false even if the
  // flush itself succeeds.
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

std::string makeDirectories(const std::string& path) {
  std::error_code error;
  namespace fs = std::filesystem;
  const fs::path where = fs::u8path(path);
  // The overload with an error code does not throw, and a directory that already exists is no
  // error.
  fs::create_directories(where, error);
  if (error) return error.message();
  // An existing file of that name is no directory to write into.
  if (!fs::is_directory(where, error)) {
    // With no error set, the path exists but is something else, so the text for ENOTDIR is given.
    return error ? error.message() : std::strerror(ENOTDIR);
  }
  return "";
}

}  // namespace d88
