// SPDX-License-Identifier: MIT
// Text and error codes as the Windows API has them, for the platform layer's
// Windows code alone.
#ifndef D88_PLATFORM_WINDOWS_TEXT_H
#define D88_PLATFORM_WINDOWS_TEXT_H
#ifdef _WIN32

#include <string>

namespace platform {

/// UTF-8 to UTF-16; false when `text` is not valid UTF-8.
bool widen(const char* text, std::wstring& wide);
/// UTF-16 to UTF-8.
std::string narrow(const wchar_t* text);
/// The errno value closest to a Windows error code.
int errnoFromWindows(unsigned long error);

}  // namespace platform

#endif
#endif  // D88_PLATFORM_WINDOWS_TEXT_H
