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

/// What replaceFile could not keep of the file it replaced, for a person to
/// be told.
struct ReplaceNotes {
  /// The set-user-ID and set-group-ID bits (04000, 02000) of the old file
  /// that the new one does not have, since its owner and group could not
  /// both be kept.
  unsigned clearedSetId = 0;
};

/// Replaces the file `path` with `size` bytes of `data`, so that nothing is
/// lost on a failure: the bytes go to a new temporary file in the same
/// directory, which is renamed over `path` only once it is complete. A
/// symlink, FIFO or other file of that name is replaced, never written
/// through. Whatever fails, the temporary file is removed and what stood at
/// `path` stays as it was. On POSIX a regular file at `path` gives the new
/// one its owner and group where this process may set them, its mode, its
/// ACL, and its user.* and security.selinux attributes; nothing else, and
/// no ACL that the directory would give. Returns 0, with what was not kept
/// in `notes` when given; kIsTheImage, writing nothing, when `path` is the
/// file `image`; or the errno value of the step that failed.
int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const d88::FileIdentity& image,
                ReplaceNotes* notes = nullptr);

/// Makes the directory `path` and any missing parents. Returns "" or what
/// went wrong.
std::string makeDirectories(const std::string& path);

}  // namespace platform

#endif  // D88_PLATFORM_FILES_H
