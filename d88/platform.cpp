#include "d88/platform.h"

#include <sys/stat.h>

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace d88 {

#ifdef _WIN32

namespace {

// Converts UTF-8 to UTF-16; false when `text` is not valid UTF-8.
bool widen(const char* text, std::vector<wchar_t>& wide) {
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<std::size_t>(length), L'\0');
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1,
                             wide.data(), length) == length;
}

// Converts UTF-16 to UTF-8.
std::string narrow(const wchar_t* text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr,
                      nullptr);
  out.resize(static_cast<std::size_t>(length) - 1);
  return out;
}

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) strings_.push_back(narrow(wide[i]));
    LocalFree(wide);
  } else {
    for (int i = 0; i < argc; ++i) strings_.emplace_back(argv[i]);
  }
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

std::FILE* openFile(const char* path, const char* mode) {
  std::vector<wchar_t> widePath;
  std::vector<wchar_t> wideMode;
  if (!widen(path, widePath) || !widen(mode, wideMode)) {
    errno = EINVAL;
    return nullptr;
  }
  return _wfopen(widePath.data(), wideMode.data());
}

int notRegularFile(std::FILE* file) {
  struct _stat64 status;
  if (_fstat64(_fileno(file), &status) != 0) return errno;
  if ((status.st_mode & _S_IFMT) == _S_IFREG) return 0;
  return (status.st_mode & _S_IFMT) == _S_IFDIR ? EISDIR : ESPIPE;
}

#else

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    strings_.emplace_back(argv[i]);
  }
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

std::FILE* openFile(const char* path, const char* mode) {
  return std::fopen(path, mode);
}

int notRegularFile(std::FILE* file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0) return errno;
  if (S_ISREG(status.st_mode)) return 0;
  return S_ISDIR(status.st_mode) ? EISDIR : ESPIPE;
}

#endif

}  // namespace d88
