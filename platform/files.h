// SPDX-License-Identifier: MIT
// Writing the tools' output files: replacing a file whole or not at all, and
// making the directory they go to. Names are UTF-8.
#ifndef D88_PLATFORM_FILES_H
#define D88_PLATFORM_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "d88/input_file.h"

namespace platform {

/// What replaceFile answers when the name leads to the file being read.
constexpr int kIsTheImage = -1;

/// Replaces the file `path` with `size` bytes of `data`, so that nothing is
/// lost on a failure: the bytes go to a new temporary file in the same
/// directory, which is renamed over `path` only once it is complete. A
/// symlink, FIFO or other file of that name is replaced, never written
/// through. Whatever fails, the temporary file is removed and what stood at
/// `path` stays as it was. Returns 0; kIsTheImage, writing nothing, when
/// `path` is the file `image`; or the errno value of the step that failed.
int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const d88::FileIdentity& image);

/// Makes the directory `path` and any missing parents. Returns "" or what
/// went wrong.
std::string makeDirectories(const std::string& path);

}  // namespace platform

#endif  // D88_PLATFORM_FILES_H
