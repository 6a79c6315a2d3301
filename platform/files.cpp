// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#ifdef __linux__
#include <linux/limits.h>
#include <sys/xattr.h>
#endif
#ifdef D88_HAVE_LIBACL
#include <acl/libacl.h>
#include <sys/acl.h>
#endif
#endif

#include "platform/cleanup.h"

namespace platform {

using d88::FileIdentity;

namespace {

constexpr int kTemporaryAttempts = 100;

#ifdef _WIN32
// The name of the temporary file that becomes `path`: hidden beside it, and
// unique to this process and attempt.
std::string temporaryName(const std::string& path, unsigned long process,
                          int attempt) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameAt) + "." + path.substr(nameAt) + "." +
         std::to_string(process) + "-" + std::to_string(attempt) + ".tmp";
}
#endif

#ifdef _WIN32
bool sameAsImage(const std::wstring& path, const FileIdentity& image) {
  HANDLE handle = CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  FileIdentity target;
  if (GetFileInformationByHandle(handle, &info)) {
    target.known = true;
    target.device = info.dwVolumeSerialNumber;
    target.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                  info.nFileIndexLow;
  }
  CloseHandle(handle);
  return sameFile(target, image);
}

// `path` made absolute, with backslashes: Wine's ReplaceFileW takes no
// other form. Unchanged if that fails.
std::wstring fullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written =
      GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
  if (written == 0 || written >= length) return path;
  full.resize(written);
  return full;
}

// Gives the complete temporary file the name `path`: by ReplaceFileW over a
// plain file, by MoveFileExW otherwise. Returns 0 or the Windows error.
DWORD moveIntoPlace(const std::wstring& temporary, const std::wstring& path,
                    bool plainFile) {
  if (plainFile &&
      ReplaceFileW(fullPath(path).c_str(), fullPath(temporary).c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return 0;
  }
  if (plainFile) {
    const DWORD error = GetLastError();
    // Gone meanwhile, or already moved aside with the new file left under
    // its own name: that then takes the name as for a new file.
    if (error != ERROR_FILE_NOT_FOUND &&
        error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
      return error;
    }
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    return GetLastError();
  }
  return 0;
}

#else
// The process ID, asked once: temporary names need it for every file.
unsigned long processId() {
  static const unsigned long id = static_cast<unsigned long>(getpid());
  return id;
}

// What tells this host's runs from those of another that shares the
// directory, and on Linux this PID namespace's from another's: a process ID
// is only known to be gone where it was given. Eight hex digits of a hash
// (FNV-1a) of the host's name and the namespace, asked once.
const std::string& hostKey() {
  static const std::string key = [] {
    std::string seen;
    struct utsname host;
    if (uname(&host) == 0) seen = host.nodename;
#ifdef __linux__
    char space[64];
    const ssize_t length = readlink("/proc/self/ns/pid", space, sizeof space);
    if (length > 0) seen.append(1, '\0').append(space, space + length);
#endif
    std::uint32_t hash = 2166136261u;
    for (const char ch : seen) {
      hash = (hash ^ static_cast<std::uint8_t>(ch)) * 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return std::string(text);
  }();
  return key;
}

constexpr char kTemporaryPrefix[] = ".d88-";
constexpr char kTemporarySuffix[] = ".tmp";

// The name of a temporary file in the output directory, unique to this
// host, process and attempt, and short whatever the output's name is:
// ".d88-KEY-PID-N.tmp".
std::string temporaryName(int attempt) {
  return kTemporaryPrefix + hostKey() + "-" + std::to_string(processId()) +
         "-" + std::to_string(attempt) + kTemporarySuffix;
}

// Reads the decimal number at `text`, without a leading zero, of at most
// `most`; false when there is none or it is larger. `text` is moved past it.
bool readNumber(const char*& text, unsigned long most, unsigned long& value) {
  if (*text < '0' || *text > '9' ||
      (text[0] == '0' && text[1] >= '0' && text[1] <= '9')) {
    return false;
  }
  value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<unsigned long>(*text - '0');
    if (value > most) return false;
  }
  return true;
}

// The process ID in `name` when it is a temporary name of this host, as
// temporaryName makes them; 0 otherwise.
unsigned long temporaryOwner(const char* name) {
  const std::string& key = hostKey();
  const std::size_t prefix = sizeof kTemporaryPrefix - 1;
  if (std::strncmp(name, kTemporaryPrefix, prefix) != 0 ||
      std::strncmp(name + prefix, key.c_str(), key.size()) != 0 ||
      name[prefix + key.size()] != '-') {
    return 0;
  }
  const char* at = name + prefix + key.size() + 1;
  unsigned long process = 0;
  unsigned long attempt = 0;
  if (!readNumber(at, INT_MAX, process) || process == 0 || *at++ != '-' ||
      !readNumber(at, kTemporaryAttempts - 1, attempt) ||
      std::strcmp(at, kTemporarySuffix) != 0) {
    return 0;
  }
  return process;
}

// What the user set on the regular file being replaced: its status, and
// where to read its ACL and extended attributes from: a descriptor opened for
// reading, or its name where it may not be read (-1). `plain` when it has no
// extended attributes, so that the mode and owner are all there is to keep.
struct Kept {
  bool known = false;
  bool plain = false;
  struct stat status = {};
  int old = -1;

  void close() {
    // Opened for reading only: a failing close loses nothing.
    if (old >= 0) ::close(old);
    old = -1;
  }
};

bool isTheImage(const struct stat& status, const FileIdentity& image) {
  const FileIdentity target = {true, static_cast<std::uint64_t>(status.st_dev),
                               static_cast<std::uint64_t>(status.st_ino)};
  return sameFile(target, image);
}

// Whether `name` in the directory `at` may be replaced: 0, with what to keep
// of a regular file in `kept`; kIsTheImage; or the errno value that refuses
// it. `byPath` names the same file for the calls that take only a path
// (the extended attributes), "" where there is no such name.
int whatStandsThere(int at, const std::string& name,
                    [[maybe_unused]] const std::string& byPath,
                    const FileIdentity& image, Kept& kept) {
  struct stat named;
  if (fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (!S_ISREG(named.st_mode)) {
    // A symlink, FIFO or the like is replaced, never written through; only
    // a link to the image is refused, and a link that leads nowhere (or
    // round in a loop) is just a name.
    struct stat target;
    if (fstatat(at, name.c_str(), &target, 0) == 0) {
      return isTheImage(target, image) ? kIsTheImage : 0;
    }
    return errno == ENOENT || errno == ELOOP ? 0 : errno;
  }
  if (isTheImage(named, image)) return kIsTheImage;
  // A file the user may not write is not replaced behind their back, as
  // writing it in place would not be.
  if (faccessat(at, name.c_str(), W_OK, 0) != 0) return errno;
  kept.known = true;
  kept.status = named;
#ifdef __linux__
  // An ACL is an extended attribute too. Most files have neither: then
  // nothing need be opened.
  if (!byPath.empty() && llistxattr(byPath.c_str(), nullptr, 0) == 0) {
    kept.plain = true;
    return 0;
  }
#endif
  // Without blocking, and only the file that was looked at. A file its owner
  // may write but not read is read by name: its ACL needs no read right.
  kept.old = openat(at, name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened;
  if (kept.old >= 0 &&
      (fstat(kept.old, &opened) != 0 || opened.st_dev != named.st_dev ||
       opened.st_ino != named.st_ino)) {
    kept.close();
  }
  return 0;
}

#ifdef __linux__
constexpr char kAclAttribute[] = "system.posix_acl_access";

// The attributes that belong to what a user made of the file and so go with
// its new bytes: the user's own, the ACL and the security label. Not those
// that vouch for the old bytes or grant rights to run them, which the kernel
// itself drops when a file is written (security.capability, security.ima,
// security.evm), nor trusted.*, which belongs to the programs that set it.
bool carriedOver(const char* name) {
  return std::strncmp(name, "user.", 5) == 0 ||
         std::strcmp(name, kAclAttribute) == 0 ||
         std::strcmp(name, "security.selinux") == 0;
}

// Copies the attributes that are carried over from the old file to `fd`,
// and says whether its ACL was among them. What this process may not read
// or set is dropped quietly, except the ACL: without it the new file's group
// bits, which stood for the ACL's mask, would grant the group more. Returns
// 0 or the errno value that refuses the ACL. Where the old file could not be
// opened and has no name to read by (`byPath` ""), there is nothing to copy.
int copyAttributes(const Kept& kept, const std::string& byPath, int fd,
                   bool& aclCopied) {
  // The kernel's bounds on a list of names and on one value.
  std::vector<char> names(XATTR_LIST_MAX);
  std::vector<char> value(XATTR_SIZE_MAX);
  const ssize_t listed =
      kept.old >= 0    ? flistxattr(kept.old, names.data(), names.size())
      : byPath.empty() ? -1
                       : llistxattr(byPath.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < listed;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
    if (!carriedOver(name)) continue;
    const bool isAcl = std::strcmp(name, kAclAttribute) == 0;
    const ssize_t length =
        kept.old >= 0
            ? fgetxattr(kept.old, name, value.data(), value.size())
            : lgetxattr(byPath.c_str(), name, value.data(), value.size());
    if (length >= 0 && fsetxattr(fd, name, value.data(),
                                 static_cast<std::size_t>(length), 0) == 0) {
      aclCopied = aclCopied || isAcl;
    } else if (isAcl) {
      return errno;
    }
  }
  return 0;
}
#endif

// Gives `fd` the mode `mode`, and unless the old file's ACL was copied, no
// ACL beyond what the mode says: a new file takes one from a directory's
// default ACL, which would let in whom the old file kept out. Where such an
// ACL can be there (`aclPossible`), setting the mode's own ACL does both in
// one call; elsewhere a chmod is all it takes, and costs less. The set-ID
// and sticky bits, which an ACL does not hold, need a chmod besides.
int setMode(int fd, mode_t mode, bool aclCopied,
            [[maybe_unused]] bool aclPossible) {
  bool modeSet = aclCopied;
#ifdef D88_HAVE_LIBACL
  if (!aclCopied && aclPossible) {
    acl_t acl = acl_from_mode(mode);
    if (acl == nullptr) return errno;
    const int set = acl_set_fd(fd, acl);
    const int error = errno;
    acl_free(acl);
    // A file system without ACLs has none to inherit either.
    if (set != 0 && error != EOPNOTSUPP) return error;
    modeSet = set == 0;
  }
#elif defined(__linux__)
  if (!aclCopied && aclPossible && fremovexattr(fd, kAclAttribute) != 0 &&
      errno != ENODATA && errno != EOPNOTSUPP) {
    return errno;
  }
#endif
  if ((!modeSet || (mode & 07000) != 0) && fchmod(fd, mode) != 0) {
    return errno;
  }
  return 0;
}

// Gives the new file `fd` what the user set on the file it replaces, as far
// as the system lets this process: owner and group (root, or the owner), the
// extended attributes, the mode and the ACL. The set-ID bits stay only when
// both owner and group could be kept, as cp keeps them; otherwise they are
// cleared and named in `notes`. Only a mode or an ACL that cannot be set is
// an error; what is not the process's to set is dropped quietly. The new
// file's owner and group need no call where they are already the old one's
// (`sameOwner`), nor its ACL where the directory gives none (`aclPossible`).
int keepWhatTheUserSet(const Kept& kept,
                       [[maybe_unused]] const std::string& byPath, int fd,
                       ReplaceNotes* notes, bool sameOwner, bool aclPossible) {
  if (!kept.known) return 0;
  const struct stat& old = kept.status;
  mode_t mode = old.st_mode & 07777;
  // Owner and group first: a change of owner clears the set-ID bits.
  if (!sameOwner && fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Set-ID bits on new bytes of another owner or group would lend that
    // owner's or group's rights to whoever made them.
    if (notes != nullptr) notes->clearedSetId = mode & (S_ISUID | S_ISGID);
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither is this process's to give: the file stays its own.
    }
  }
  bool aclCopied = false;
#ifdef __linux__
  if (!kept.plain) {
    const int error = copyAttributes(kept, byPath, fd, aclCopied);
    if (error != 0) return error;
  }
#endif
  return setMode(fd, mode, aclCopied, aclPossible);
}

#endif

}  // namespace

#ifdef _WIN32

int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const FileIdentity& image,
                ReplaceNotes* notes) {
  // ReplaceFileW keeps what there is to keep.
  if (notes != nullptr) *notes = ReplaceNotes();
  std::wstring widePath;
  if (!widen(path.c_str(), widePath)) return EINVAL;
  if (sameAsImage(widePath, image)) return kIsTheImage;
  // A plain file is replaced with ReplaceFileW, which keeps its attributes
  // and ACL; a read-only one is not replaced at all, as writing it in place
  // would not be. A directory, a link or a new name goes by MoveFileExW.
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  const bool plainFile = attributes != INVALID_FILE_ATTRIBUTES &&
                         (attributes & (FILE_ATTRIBUTE_DIRECTORY |
                                        FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (plainFile && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  std::wstring wideTemporary;
  HANDLE out = INVALID_HANDLE_VALUE;
  {
    const InterruptionsHeld held;
    for (int attempt = 0; out == INVALID_HANDLE_VALUE; ++attempt) {
      const std::string temporary =
          temporaryName(path, GetCurrentProcessId(), attempt);
      if (!widen(temporary.c_str(), wideTemporary)) return EINVAL;
      // Shared for deletion, so that the console handler can remove it while
      // it is open.
      out = CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (out == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt + 1 >= kTemporaryAttempts) {
          return errnoFromWindows(error);
        }
      } else {
        setPendingTemporary(-1, temporary.c_str());
      }
    }
  }
  DWORD error = 0;
  for (std::size_t done = 0; done < size && error == 0;) {
    const std::size_t rest = size - done;
    const DWORD chunk = rest < 0x40000000 ? static_cast<DWORD>(rest)
                                          : static_cast<DWORD>(0x40000000);
    DWORD written = 0;
    if (!WriteFile(out, data + done, chunk, &written, nullptr)) {
      error = GetLastError();
    }
    done += written;
  }
  if (!CloseHandle(out) && error == 0) error = GetLastError();
  if (error == 0) error = moveIntoPlace(wideTemporary, widePath, plainFile);
  if (error != 0) DeleteFileW(wideTemporary.c_str());
  clearPendingTemporary();
  return error != 0 ? errnoFromWindows(error) : 0;
}

int OutputDirectory::open(const std::string& path) {
  close();
  path_ = path;
  return 0;
}

void OutputDirectory::close() {
  path_.clear();
  swept_ = false;
}

int OutputDirectory::replaceFile(const std::string& name,
                                 const std::uint8_t* data, std::size_t size,
                                 const FileIdentity& image,
                                 ReplaceNotes* notes) {
  return platform::replaceFile(path_.empty() ? name : path_ + "/" + name, data,
                               size, image, notes);
}

// The processes of runs that are gone cannot be told apart from others here:
// every temporary name is left alone.
int OutputDirectory::sweepStaleTemporaries() { return 0; }

#else

int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const FileIdentity& image,
                ReplaceNotes* notes) {
  const std::size_t slash = path.rfind('/');
  OutputDirectory directory;
  const int error = directory.open(slash == std::string::npos ? std::string()
                                   : slash == 0               ? std::string("/")
                                                : path.substr(0, slash));
  if (error != 0) return error;
  return directory.replaceFile(
      slash == std::string::npos ? path : path.substr(slash + 1), data, size,
      image, notes);
}

int OutputDirectory::open(const std::string& path) {
  close();
#if defined(__linux__) && defined(O_PATH)
  // A directory that may be searched but not read is still written into.
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  fd_ = ::open(path.empty() ? "." : path.c_str(), kFlags);
  if (fd_ < 0) return path.empty() ? 0 : errno;
  current_ = path.empty();
#ifdef __linux__
  // The calls that take only a path reach the directory through /proc,
  // which leads to the opened directory itself, not to what its name names.
  const std::string proc = "/proc/self/fd/" + std::to_string(fd_) + "/";
  struct stat opened, reached;
  if (fstat(fd_, &opened) == 0 && stat(proc.c_str(), &reached) == 0 &&
      opened.st_dev == reached.st_dev && opened.st_ino == reached.st_ino) {
    procPath_ = proc;
#ifdef O_TMPFILE
    // An unnamed file is given its name through /proc too.
    unnamed_ = true;
#endif
  }
#endif
  return 0;
}

void OutputDirectory::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  procPath_.clear();
  unnamed_ = false;
  current_ = false;
  newFiles_ = NewFiles();
  swept_ = false;
}

// A new file is owned by the process's user and gets the directory's group
// where the directory is set-group-ID, else the process's group; where the
// two groups are one, whatever the file system's rule. Other cases are left
// unknown, and each replacement sets the group. Whether the directory has a
// default ACL is asked once: the owner may give it one during the run, and
// the files written after that then keep what it grants, as files the run
// makes anew do.
void OutputDirectory::learnNewFiles() {
  newFiles_.known = true;
  newFiles_.owner = geteuid();
  const gid_t group = getegid();
  struct stat directory;
  if ((fd_ >= 0 ? fstat(fd_, &directory) : stat(".", &directory)) == 0 &&
      ((directory.st_mode & S_ISGID) != 0 || directory.st_gid == group)) {
    newFiles_.groupKnown = true;
    newFiles_.group = directory.st_gid;
  }
  const mode_t mask = umask(0);
  umask(mask);
  newFiles_.umask = mask;
#ifdef __linux__
  // An O_PATH descriptor takes no attribute calls: the directory is opened
  // for reading to ask. One that may be searched but not read is not asked,
  // and a default ACL may be there.
  const int listing = openat(fd_ >= 0 ? fd_ : AT_FDCWD, ".",
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing >= 0) {
    if (fgetxattr(listing, "system.posix_acl_default", nullptr, 0) < 0 &&
        (errno == ENODATA || errno == EOPNOTSUPP)) {
      newFiles_.defaultAcl = false;
    }
    ::close(listing);
  }
#endif
}

int OutputDirectory::sweepStaleTemporaries() {
  const int at = fd_ >= 0 ? fd_ : AT_FDCWD;
  const int listing = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return 0;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return 0;
  }
  int removed = 0;
  while (const struct dirent* entry = readdir(entries)) {
    const unsigned long process = temporaryOwner(entry->d_name);
    // Only a process that is known not to exist: one that may not be
    // signalled (EPERM) is there.
    if (process == 0 || process == processId() ||
        kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH) {
      continue;
    }
    struct stat status;
    if (fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        unlinkat(at, entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  closedir(entries);
  return removed;
}

int OutputDirectory::replaceFile(const std::string& name,
                                 const std::uint8_t* data, std::size_t size,
                                 const FileIdentity& image,
                                 ReplaceNotes* notes) {
  if (notes != nullptr) *notes = ReplaceNotes();
  const int at = fd_ >= 0 ? fd_ : AT_FDCWD;
  if (!swept_) {
    swept_ = true;
    // SIGXFSZ ignored before the first write, which may need no name kept.
    installInterruptionHandlers();
    sweepStaleTemporaries();
  }
  // The name for the calls that take only a path: relative to the current
  // directory when that is the directory (the process holds it, whatever
  // becomes of its name, and a lookup from it is shorter than one through
  // /proc), else through /proc.
  const std::string byPath = fd_ < 0 || current_ ? name
                             : procPath_.empty() ? std::string()
                                                 : procPath_ + name;
  // The one look at what stands there: a file the user made, or the image
  // itself by any link.
  Kept kept;
  const int refused = whatStandsThere(at, name, byPath, image, kept);
  if (refused != 0) return refused;
  if (kept.known && !newFiles_.known) learnNewFiles();
  [[maybe_unused]] const mode_t oldMode = kept.status.st_mode & 07777;
  const bool sameOwner = kept.known && newFiles_.groupKnown &&
                         kept.status.st_uid == newFiles_.owner &&
                         kept.status.st_gid == newFiles_.group;
  // A new name gets the mode a plain create gives, 0666 less the umask; a
  // replaced file's mode is set below, and until then none but the owner
  // may open it.
  const mode_t mode = kept.known ? 0600 : 0666;
  std::string temporary;  // the temporary file's name, once it has one
  int fd = -1;
  bool whole = false;  // made with all the old file's owner and mode give
#if defined(__linux__) && defined(O_TMPFILE)
  if (unnamed_) {
    // An unnamed file no one else can open is made with the old file's mode
    // at once where the create gives it exactly: the same owner and group,
    // no bits the umask takes or a create leaves out, no attributes to
    // carry over and no default ACL to take.
    whole = sameOwner && kept.plain && !newFiles_.defaultAcl &&
            (oldMode & 07000) == 0 && (oldMode & newFiles_.umask) == 0;
    fd = openat(at, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                whole ? oldMode : mode);
    whole = whole && fd >= 0;
    // A file system without unnamed files says so (a kernel without them
    // takes the flag for O_DIRECTORY): named ones from then on.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      const int error = errno;
      kept.close();
      return error;
    }
    unnamed_ = fd >= 0;
  }
#endif
  if (fd < 0) {
    // Made and named pending at once: an interruption in between would
    // leave it behind.
    const InterruptionsHeld held;
    for (int attempt = 0; fd < 0; ++attempt) {
      temporary = temporaryName(attempt);
      fd = openat(at, temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd < 0 && (errno != EEXIST || attempt + 1 >= kTemporaryAttempts)) {
        const int error = errno;
        kept.close();
        return error;
      }
    }
    setPendingTemporary(at, temporary.c_str());
  }
  int error = 0;
  for (std::size_t done = 0; done < size && error == 0;) {
    const ssize_t written = ::write(fd, data + done, size - done);
    if (written < 0) {
      if (errno != EINTR) error = errno;
    } else if (written == 0) {
      error = EIO;
    } else {
      done += static_cast<std::size_t>(written);
    }
  }
  if (error == 0 && !whole) {
    error = keepWhatTheUserSet(kept, byPath, fd, notes, sameOwner,
                               newFiles_.defaultAcl);
  }
  kept.close();
#if defined(__linux__) && defined(O_TMPFILE)
  if (error == 0 && temporary.empty()) {
    // Whole: the unnamed file gets a short name for the rename over the old
    // one (linkat cannot replace a name). A signal between the link and
    // its naming as pending leaves the link for a later run's sweep.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; temporary.empty() && error == 0; ++attempt) {
      const std::string candidate = temporaryName(attempt);
      if (linkat(AT_FDCWD, self.c_str(), at, candidate.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
        temporary = candidate;
        setPendingTemporary(at, temporary.c_str());
      } else if (errno != EEXIST || attempt + 1 >= kTemporaryAttempts) {
        error = errno;
      }
    }
  }
#endif
  // A full disk may show only when the file is closed, before it has the
  // name.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && renameat(at, temporary.c_str(), at, name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0 && !temporary.empty()) unlinkat(at, temporary.c_str(), 0);
  clearPendingTemporary();
  return error;
}

#endif

std::string makeDirectories(const std::string& path) {
  std::error_code error;
  namespace fs = std::filesystem;
  const fs::path where = fs::u8path(path);
  fs::create_directories(where, error);
  if (error) return error.message();
  // An existing file of that name is no directory to write into.
  if (!fs::is_directory(where, error)) {
    return error ? error.message() : std::strerror(ENOTDIR);
  }
  return "";
}

}  // namespace platform
