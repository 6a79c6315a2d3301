// The few places where Linux and Windows differ: opening files by name.
#ifndef D88_PLATFORM_H
#define D88_PLATFORM_H

#include <cstdio>

namespace d88 {

/// Opens the file named `path` (UTF-8) with the fopen `mode`. On Windows the
/// name is opened in wide characters, so that it does not depend on the
/// system code page. Returns null with errno set on failure.
std::FILE* openFile(const char* path, const char* mode);

/// 0 when `file` is a regular file; otherwise the errno value that says what
/// it is instead: EISDIR for a directory, ESPIPE for a pipe or device.
int notRegularFile(std::FILE* file);

}  // namespace d88

#endif  // D88_PLATFORM_H
