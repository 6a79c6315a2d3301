/* SPDX-License-Identifier: MIT */
/* The floor that d88extract is measured against: the least a program can do
 * to cut the same files out of well-formed D88 files and replace them as
 * safely. It reads as the tool does, by positioned reads: each image's
 * header, then the room of each track it needs (from the track's start to
 * the next track's above it, or the image's end), once while it stays on
 * that track; it never holds the whole file. Track offsets are signed, as
 * the tool takes them. It replaces each file as the tool does a plain file:
 * one look at the name, refusing the image itself and a file the user may
 * not write, a temporary file beside it made with the interruptions held
 * and given the old file's owner, extended attributes and mode, and a
 * rename. It checks only what a
 * well-formed file needs: it is for timing, not for use.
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

enum { kHeader = 0x2b0, kTracks = 164, kRoom = 0x11000 };

static int image = -1;
static struct stat imageStatus;
static int64_t fileSize;
static int64_t base;
static int32_t diskSize;
static int32_t offsets[kTracks];
static uint8_t room[kRoom];
static int64_t roomStart = -1;
static int64_t roomLength;
static uint8_t run[4096];
static char names[0x10000], value[0x10000];
static long pid;
static sigset_t interruptions;

static uint32_t le16(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8; }
static uint32_t le32(const uint8_t* p) {
  return le16(p) | (uint32_t)le16(p + 2) << 16;
}

static int usable(int track) {
  return offsets[track] != 0 && offsets[track] <= diskSize;
}

/* Brings in the room of `track`; 0 when it cannot be read. */
static int readRoom(int track) {
  const int64_t start = base + offsets[track];
  if (start == roomStart) return 1;
  int64_t end = base + diskSize;
  for (int t = 0; t < kTracks; ++t) {
    const int64_t other = base + offsets[t];
    if (usable(t) && other > start && other < end) end = other;
  }
  if (start < 0 || end <= start) return 0;
  if (end - start > kRoom) end = start + kRoom;
  const ssize_t got = pread(image, room, (size_t)(end - start), start);
  if (got < 0) {
    perror("pread");
    exit(1);
  }
  roomStart = start;
  roomLength = got;
  return 1;
}

/* The data of sector (c, h, r, N1) of `track`, or NULL. */
static const uint8_t* sector(int track, int c, int h, int r) {
  if (!usable(track) || !readRoom(track)) return NULL;
  int64_t at = 0;
  for (uint32_t i = 0; at + 16 <= roomLength; ++i) {
    const uint8_t* record = room + at;
    const uint32_t count = le16(record + 4), length = le16(record + 14);
    if (count == 0) return NULL;
    if (record[0] == c && record[1] == h && record[2] == r && record[3] == 1)
      return at + 16 + 256 <= roomLength ? record + 16 : NULL;
    at += 16 + length;
    if (i + 1 == count) return NULL;
  }
  return NULL;
}

static void replace(const char* name, const uint8_t* data, size_t size) {
  char temporary[64];
  struct stat named;
  int kept = 0, old = -1;
  if (lstat(name, &named) == 0) {
    struct stat target;
    const struct stat* seen = &named;
    if (!S_ISREG(named.st_mode)) seen = stat(name, &target) == 0 ? &target : 0;
    if (seen && seen->st_dev == imageStatus.st_dev &&
        seen->st_ino == imageStatus.st_ino) {
      fprintf(stderr, "cannot write %s: it is the image being read\n", name);
      return;
    }
    if (S_ISREG(named.st_mode)) {
      if (access(name, W_OK) != 0) {
        perror(name);
        return;
      }
      kept = 1;
      if (llistxattr(name, NULL, 0) > 0)
        old = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
  }
  snprintf(temporary, sizeof temporary, ".%s.%ld.tmp", name, pid);
  /* Made with the interruptions held, as the tool makes it and names it
   * for its signal handler at once. */
  sigset_t was;
  sigprocmask(SIG_BLOCK, &interruptions, &was);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      kept ? 0600 : 0666);
  sigprocmask(SIG_SETMASK, &was, NULL);
  if (fd < 0 || write(fd, data, size) != (ssize_t)size) {
    perror(name);
    exit(1);
  }
  if (kept) {
    if (fchown(fd, named.st_uid, named.st_gid) != 0)
      (void)!fchown(fd, (uid_t)-1, named.st_gid);
    const ssize_t listed = old >= 0 ? flistxattr(old, names, sizeof names) : 0;
    for (ssize_t at = 0; at < listed; at += (ssize_t)strlen(names + at) + 1) {
      const ssize_t got = fgetxattr(old, names + at, value, sizeof value);
      if (got >= 0) fsetxattr(fd, names + at, value, (size_t)got, 0);
    }
    if (fchmod(fd, named.st_mode & 07777) != 0) {
      perror(name);
      exit(1);
    }
  }
  if (old >= 0) close(old);
  if (close(fd) != 0 || rename(temporary, name) != 0) {
    perror(name);
    exit(1);
  }
}

static void cut(const char* name, int track, int r, int length) {
  int done = 0;
  while (done < length) {
    const uint8_t* data = sector(track, track / 2, track % 2, r);
    if (data == NULL) break;
    memcpy(run + done, data, 256);
    done += 256;
    if (r == 16) {
      ++track;
      r = 1;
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
    roomStart = -1;
    const uint8_t* program = sector(4, 2, 0, 4);
    if (program != NULL && memcmp(program, "PUSH SPACE KEY", 14) == 0) {
      printf("Program Disk\n");
      cut("DRIVER", 8, 1, 4096);
    } else {
      const uint8_t* data = sector(0, 0, 0, 2);
      if (data != NULL && memcmp(data + 2, "WELCOME TO", 10) == 0) {
        printf("Data Disk\n");
        cut("VOICE", 69, 1, 768);
        for (int row = 0; row < 25; ++row) {
          char name[8];
          snprintf(name, sizeof name, "MUS%02d", row);
          cut(name, music[row][0], music[row][1], music[row][2]);
        }
      }
    }
    if (diskSize == 0) break;
    base += diskSize; /* signed, as the tool takes it */
  }
  return fflush(stdout) != 0;
}
