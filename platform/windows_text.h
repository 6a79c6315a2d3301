// SPDX-License-Identifier: MIT
// Text and error codes as the Windows API has them, for the platform layer's
// Windows code alone.
#ifndef D88_PLATFORM_WINDOWS_TEXT_H
#define D88_PLATFORM_WINDOWS_TEXT_H
#ifdef _WIN32

#include <string>

#include "d88/windows_text.h"

namespace platform {

/// UTF-8 to UTF-16, and a Windows error code's errno, as the reader has
/// them.
using d88::errnoFromWindows;
using d88::widen;
/// UTF-16 to UTF-8.
std::string narrow(const wchar_t* text);

}  // namespace platform

#endif
#endif  // D88_PLATFORM_WINDOWS_TEXT_H
