// SPDX-License-Identifier: MIT
#ifdef _WIN32
#include "platform/windows_text.h"

#include <windows.h>

namespace platform {

// Converts in two calls, the first only measuring. The length -1 makes both count the terminating
// null, so L"ab" measures 3 and the resize leaves 2 bytes; a failed measurement gives an empty
// string.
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

}  // namespace platform

#endif
