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

/// Replaces the file `path` with `size` bytes of `data`, as
/// OutputDirectory::replaceFile does in the directory that `path` names.
int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const d88::FileIdentity& image,
                ReplaceNotes* notes = nullptr);

/// The directory the outputs go to, opened once. On POSIX every file is
/// made, written, renamed into place and removed relative to its descriptor,
/// and no path is looked up again: when the directory is renamed, or its
/// name swapped for a link to another, during the run, the files still go
/// into the directory that was opened. On Windows the directory's path is
/// named again for each file (ReplaceFileW takes only paths), so a junction
/// swapped in during the run would lead the files after it elsewhere.
class OutputDirectory {
 public:
  OutputDirectory() = default;
  ~OutputDirectory() { close(); }
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  /// Opens the directory `path`, "" for the current one, in place of any
  /// opened before. Returns 0 or the errno value. The current directory
  /// that cannot be opened (one the process may not search) is still named
  /// for each file, as a relative name always names it.
  int open(const std::string& path);

  /// Closes the directory, if one is open.
  void close();

  /// Replaces the file `name` in the directory with `size` bytes of
  /// `data`, so that nothing is lost on a failure: the bytes go to a new
  /// temporary file in the directory, which takes the name only once it is
  /// complete. Where the file system has unnamed files (Linux's O_TMPFILE)
  /// the temporary file has no name while it is written, and an
  /// interruption however hard leaves nothing; it gets a short one only for
  /// the rename over the old file. Elsewhere it is named while written; the
  /// first replacement of each run removes what runs that are gone left of
  /// those names (see sweepStaleTemporaries). Temporary names are at most
  /// kTemporaryNameMax bytes, so every name that the directory takes can
  /// be written. A symlink, FIFO or other file of that name is replaced,
  /// never written through. Whatever fails, the temporary file is removed
  /// and what stood at `name` stays as it was. On POSIX a regular file at
  /// `name` gives the new one its owner and group where this process may
  /// set them, its mode, its ACL, and its user.* and security.selinux
  /// attributes; nothing else, and no ACL that the directory would give.
  /// Returns 0, with what was not kept in `notes` when given; kIsTheImage,
  /// writing nothing, when `name` is the file `image`; or the errno value
  /// of the step that failed.
  int replaceFile(const std::string& name, const std::uint8_t* data,
                  std::size_t size, const d88::FileIdentity& image,
                  ReplaceNotes* notes = nullptr);

  /// Removes from the directory the temporary files of runs that are gone:
  /// only names of this tool's pattern made on this host (and in this PID
  /// namespace), only regular files of this process's owner, only those
  /// whose process no longer exists. Returns how many it removed. Done by
  /// the first replaceFile; a later call looks again.
  int sweepStaleTemporaries();

 private:
#ifdef _WIN32
  std::string path_;  // "" for the current directory
#else
  // What the directory gives every new file, learnt at its first
  // replacement and taken as holding for the run.
  struct NewFiles {
    bool known = false;
    bool defaultAcl = true;  // a default ACL may reach them
    bool groupKnown = false;
    unsigned owner = 0, group = 0;  // the owner and group they get
    unsigned umask = 0777;
  };
  void learnNewFiles();

  int fd_ = -1;           // the directory; -1 for the current one by name
  std::string procPath_;  // "/proc/self/fd/N/" when it leads there, or ""
  bool unnamed_ = false;  // unnamed temporary files are tried
  bool current_ = false;  // it is the current directory
  NewFiles newFiles_;
#endif
  bool swept_ = false;
};

/// The longest name a temporary file takes: ".d88-", a key of 8 hex digits
/// for the host, "-", the process ID, "-", the attempt, ".tmp".
constexpr std::size_t kTemporaryNameMax = 5 + 8 + 1 + 10 + 1 + 2 + 4;

/// Makes the directory `path` and any missing parents. Returns "" or what
/// went wrong.
std::string makeDirectories(const std::string& path);

}  // namespace platform

#endif  // D88_PLATFORM_FILES_H
