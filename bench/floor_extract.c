/* SPDX-License-Identifier: MIT */
/* The floor that d88extract is measured against: the least a program can do
 * to cut the same files out of D88 files and replace them as safely. It
 * finds a sector as the tool's reader does: a walk from the track's start
 * (its offset signed, counted from the image's header, as the tool takes
 * it; usable when not 0 and not past the image's size), record by record
 * wherever they lie in the file, that ends at a record whose count is 0,
 * after the record whose index is its count less one, or where the file
 * ends, and takes the first record of the sector's C, H, R and N; a run of
 * sectors walks each track once. The images are the tool's too: up to 64
 * headers, each at the last one's offset plus its size (a size of 0 finds
 * the same header again), while a header fits in the file. It reads as the
 * tool does, by positioned reads: each image's header once, then a track's
 * room (from its start to the next track's above it, or the image's end) in
 * one read, and a window more wherever a walk leaves what was read; it never
 * holds more than one window. It replaces each file as the tool does a plain
 * file: one look at the name, refusing the image itself and a file the user
 * may not write, a temporary file beside it (unnamed while written where
 * the file system has them, else made with the interruptions held) given
 * the old file's owner, extended attributes and mode where the making did
 * not give them already, and a rename. A file it cannot write is named and
 * left, and the run then ends with status 1, as the tool's does. It reads
 * D88 files only (the tool also reads raw sector images), and checks nothing
 * a well-formed file does not need: it is for timing, not for use.
 *
 *   floor_extract FILE.d88     (writes into the current directory) */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

enum { kHeader = 0x2b0, kTracks = 164, kWindow = 0x11000, kSector = 256 };

static int image = -1;
static struct stat imageStatus;
static int64_t fileSize;
static int64_t base;
static int32_t diskSize;
static int32_t offsets[kTracks];
static uint8_t window[kWindow];
static int64_t windowStart = -1;
static int64_t windowLength;
static uint8_t run[4096];
static char names[0x10000], value[0x10000];
static long pid;
static sigset_t interruptions;
static int failed;

static uint32_t le16(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8; }
static uint32_t le32(const uint8_t* p) {
  return le16(p) | (uint32_t)le16(p + 2) << 16;
}

static int usable(int track) {
  return offsets[track] != 0 && offsets[track] <= diskSize;
}

/* Where the room of usable `track` ends: the next usable start above its
 * own, or the image's end where that comes first. */
static int64_t roomEnd(int track) {
  const int64_t start = base + offsets[track];
  int64_t end = base + diskSize;
  for (int t = 0; t < kTracks; ++t) {
    const int64_t other = base + offsets[t];
    if (usable(t) && other > start && other < end) end = other;
  }
  return end;
}

/* The bytes at `position` (0 <= position < fileSize), `*held` of them in
 * the window, at least `length` where the file holds them. Read anew when
 * the window does not hold them: from `position` up to `upTo`, or a window
 * where that is nearer, and never past the file. */
static const uint8_t* heldBytes(int64_t position, int64_t length, int64_t upTo,
                                int64_t* held) {
  if (position < windowStart ||
      position + length > windowStart + windowLength) {
    int64_t end = upTo > position + length ? upTo : position + length;
    if (end > position + kWindow) end = position + kWindow;
    if (end > fileSize) end = fileSize;
    const ssize_t got =
        pread(image, window, (size_t)(end - position), position);
    if (got < 0) {
      perror("pread");
      exit(1);
    }
    windowStart = position;
    windowLength = got;
  }
  *held = windowStart + windowLength - position;
  return window + (position - windowStart);
}

/* The walk of one track for sectors of one cylinder and head: the first
 * record of each R met so far, and where the walk goes on. */
static struct {
  int track, c, h, ended;
  int64_t next, room;
  uint32_t index;
  int64_t at[256];
  uint32_t length[256];
} walk;

static void startWalk(int track, int c, int h) {
  walk.track = track;
  walk.c = c;
  walk.h = h;
  walk.ended = !usable(track);
  walk.next = base + offsets[track];
  walk.room = walk.ended ? 0 : roomEnd(track);
  walk.index = 0;
  for (int r = 0; r < 256; ++r) walk.at[r] = -1;
}

/* The data of sector R (N = 1) of the walked track, `*got` bytes of it (at
 * most 256), or NULL when the walk ends without it. */
static const uint8_t* sector(int r, int64_t* got) {
  while (walk.at[r] < 0 && !walk.ended) {
    const int64_t at = walk.next;
    int64_t held;
    if (at < 0 || at + 16 > fileSize) break;
    const uint8_t* record = heldBytes(at, 16, walk.room, &held);
    const uint32_t count = le16(record + 4);
    if (count == 0) break;
    walk.next = at + 16 + le16(record + 14);
    walk.ended = walk.index++ == count - 1;
    if (record[0] == walk.c && record[1] == walk.h && record[3] == 1 &&
        walk.at[record[2]] < 0) {
      walk.at[record[2]] = at;
      walk.length[record[2]] = le16(record + 14);
    }
  }
  if (walk.at[r] < 0) {
    walk.ended = 1;
    return NULL;
  }
  const int64_t data = walk.at[r] + 16;
  const int64_t length = walk.length[r] < kSector ? walk.length[r] : kSector;
  int64_t held = 0;
  const uint8_t* bytes = length > 0 && data < fileSize
                             ? heldBytes(data, length, walk.room, &held)
                             : NULL;
  *got = held < length ? held : length;
  return bytes;
}

/* Whether sector C H R of `track` holds `text` at byte `offset`. */
static int holds(int track, int c, int h, int r, int offset, const char* text) {
  const int64_t length = (int64_t)strlen(text);
  int64_t got = 0;
  startWalk(track, c, h);
  const uint8_t* data = sector(r, &got);
  return data != NULL && got >= offset + length &&
         memcmp(data + offset, text, (size_t)length) == 0;
}

/* A file that cannot be written is named, and the run ends with status 1. */
static void cannotWrite(const char* name, const char* why) {
  fprintf(stderr, "cannot write %s: %s\n", name, why);
  failed = 1;
}

/* What the current directory gives every new file, learnt at the first
 * replacement as the tool learns it: the owner and group (known where the
 * directory is set-group-ID or of the process's group), the umask, and
 * whether a default ACL may reach it. */
static int learnt, groupKnown, defaultAcl = 1;
static uid_t newOwner;
static gid_t newGroup;
static mode_t creationMask;

static void learnNewFiles(void) {
  struct stat directory;
  learnt = 1;
  newOwner = geteuid();
  const gid_t group = getegid();
  if (stat(".", &directory) == 0 &&
      ((directory.st_mode & S_ISGID) != 0 || directory.st_gid == group)) {
    groupKnown = 1;
    newGroup = directory.st_gid;
  }
  creationMask = umask(0);
  umask(creationMask);
  const int listing = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing >= 0) {
    if (fgetxattr(listing, "system.posix_acl_default", NULL, 0) < 0 &&
        (errno == ENODATA || errno == EOPNOTSUPP))
      defaultAcl = 0;
    close(listing);
  }
}

static void replace(const char* name, const uint8_t* data, size_t size) {
  char temporary[64];
  struct stat named = {0};
  int kept = 0, plain = 0, old = -1;
  if (lstat(name, &named) == 0) {
    struct stat target;
    const struct stat* seen = &named;
    if (!S_ISREG(named.st_mode)) seen = stat(name, &target) == 0 ? &target : 0;
    if (seen && seen->st_dev == imageStatus.st_dev &&
        seen->st_ino == imageStatus.st_ino) {
      cannotWrite(name, "it is the image being read");
      return;
    }
    if (S_ISREG(named.st_mode)) {
      if (access(name, W_OK) != 0) {
        cannotWrite(name, strerror(errno));
        return;
      }
      kept = 1;
      if (llistxattr(name, NULL, 0) > 0)
        old = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      else
        plain = 1;
    }
  }
  if (kept && !learnt) learnNewFiles();
  const mode_t mode = named.st_mode & 07777;
  const int sameOwner = kept && groupKnown && named.st_uid == newOwner &&
                        named.st_gid == newGroup;
  /* Unnamed while written, as the tool makes it where the file system has
   * unnamed files, with the old file's mode at once where the create gives
   * it whole; else named, made with the interruptions held, as the tool
   * makes it and names it for its signal handler at once. */
  int whole = sameOwner && plain && !defaultAcl && (mode & 07000) == 0 &&
              (mode & creationMask) == 0;
  int fd = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                whole  ? mode
                : kept ? 0600
                       : 0666);
  const int unnamed = fd >= 0;
  whole = whole && unnamed;
  snprintf(temporary, sizeof temporary, ".d88-%ld-0.tmp", pid);
  if (!unnamed) {
    sigset_t was;
    sigprocmask(SIG_BLOCK, &interruptions, &was);
    fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
              kept ? 0600 : 0666);
    sigprocmask(SIG_SETMASK, &was, NULL);
  }
  if (fd < 0) {
    cannotWrite(name, strerror(errno));
    if (old >= 0) close(old);
    return;
  }
  int error = write(fd, data, size) == (ssize_t)size ? 0 : errno ? errno : EIO;
  if (kept && !whole && error == 0) {
    if (!sameOwner && fchown(fd, named.st_uid, named.st_gid) != 0)
      (void)!fchown(fd, (uid_t)-1, named.st_gid);
    const ssize_t listed = old >= 0 ? flistxattr(old, names, sizeof names) : 0;
    for (ssize_t at = 0; at < listed; at += (ssize_t)strlen(names + at) + 1) {
      const ssize_t got = fgetxattr(old, names + at, value, sizeof value);
      if (got >= 0) fsetxattr(fd, names + at, value, (size_t)got, 0);
    }
    if (fchmod(fd, mode) != 0) error = errno;
  }
  if (old >= 0) close(old);
  if (error == 0 && unnamed) {
    char self[32];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW) != 0)
      error = errno;
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary, name) != 0) error = errno;
  if (error != 0) {
    unlink(temporary);
    cannotWrite(name, strerror(error));
  }
}

/* Sectors R on, 256 bytes each, from `track` (C and H its half and side)
 * on to the next track after R16, one walk a track; written when the first
 * is there. */
static void cut(const char* name, int track, int r, int length) {
  int done = 0;
  startWalk(track, track / 2, track % 2);
  while (done < length) {
    int64_t got = 0;
    const uint8_t* data = sector(r, &got);
    if (data == NULL || got < kSector) break;
    memcpy(run + done, data, kSector);
    done += kSector;
    if (r == 16) {
      ++track;
      r = 1;
      startWalk(track, track / 2, track % 2);
    } else {
      ++r;
    }
  }
  if (done == 0) return;
  printf("cutting ... %s\n", name);
  replace(name, run, (size_t)done);
}

int main(int argc, char** argv) {
  static const int music[25][3] = {
      {60, 1, 1536}, {60, 7, 2560},  {61, 1, 2048},  {61, 9, 2048},
      {62, 1, 1536}, {62, 7, 1536},  {62, 13, 1024}, {63, 1, 1792},
      {63, 8, 2304}, {64, 1, 2048},  {64, 9, 512},   {64, 11, 1536},
      {65, 1, 2304}, {65, 10, 1024}, {65, 14, 768},  {66, 1, 2304},
      {66, 10, 512}, {66, 12, 1280}, {67, 1, 512},   {67, 3, 1280},
      {67, 8, 1024}, {67, 12, 1280}, {68, 1, 1280},  {68, 6, 1536},
      {68, 12, 1280}};
  image = argc == 2 ? open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (image < 0 || fstat(image, &imageStatus) != 0 ||
      !S_ISREG(imageStatus.st_mode)) {
    fprintf(stderr, "usage: floor_extract FILE.d88 (a regular file)\n");
    return 1;
  }
  fileSize = (int64_t)imageStatus.st_size;
  pid = (long)getpid();
  sigemptyset(&interruptions);
  sigaddset(&interruptions, SIGINT);
  sigaddset(&interruptions, SIGTERM);
  sigaddset(&interruptions, SIGHUP);
  sigaddset(&interruptions, SIGPIPE);
  for (int count = 0; count < 64 && base >= 0 && base + kHeader <= fileSize;
       ++count) {
    uint8_t header[kHeader];
    if (pread(image, header, kHeader, base) != kHeader) return 1;
    diskSize = (int32_t)le32(header + 0x1c);
    for (int t = 0; t < kTracks; ++t)
      offsets[t] = (int32_t)le32(header + 0x20 + 4 * t);
    if (holds(4, 2, 0, 4, 0, "PUSH SPACE KEY")) {
      printf("Program Disk\n");
      cut("DRIVER", 8, 1, 4096);
    } else if (holds(0, 0, 0, 2, 2, "WELCOME TO")) {
      printf("Data Disk\n");
      cut("VOICE", 69, 1, 768);
      for (int row = 0; row < 25; ++row) {
        char name[8];
        snprintf(name, sizeof name, "MUS%02d", row);
        cut(name, music[row][0], music[row][1], music[row][2]);
      }
    }
    base += diskSize; /* signed, as the tool takes it */
  }
  return fflush(stdout) != 0 || failed;
}
