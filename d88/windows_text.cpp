// SPDX-License-Identifier: MIT
#ifdef _WIN32
#include "d88/windows_text.h"

#include <windows.h>

#include <cerrno>

namespace d88 {

// Converts UTF-8 to UTF-16 and Windows error codes to errno values. widen measures first,
// terminator included, then fills the string and drops the terminator; malformed input makes it
// return false. The two functions share no state.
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

// Many codes fold into one errno value, and an unlisted code becomes EIO, so a caller that needs
// the exact code must keep it.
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

}  // namespace d88

#endif
