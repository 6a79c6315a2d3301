// SPDX-License-Identifier: MIT
// UTF-8 text and error codes as the Windows API has them, for the Windows
// code of the reader's input file and of the tools' platform layer. Not
// installed: no declaration of the library's interface needs it.
#ifndef D88_WINDOWS_TEXT_H
#define D88_WINDOWS_TEXT_H
#ifdef _WIN32

#include <string>

namespace d88 {

/// UTF-8 to UTF-16; false when `text` is not valid UTF-8.
bool widen(const char* text, std::wstring& wide);
/// The errno value closest to a Windows error code.
int errnoFromWindows(unsigned long error);

}  // namespace d88

#endif
#endif  // D88_WINDOWS_TEXT_H
