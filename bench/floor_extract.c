/* SPDX-License-Identifier: MIT */
/* The floor that d88extract is measured against: the least a program can do
 * to cut the same files out of well-formed D88 files and replace them as
 * safely. It reads the whole file with one read, walks the records in
 * memory, and replaces each file by a temporary file beside it and a rename,
 * after one stat of the name. It checks only what a well-formed file needs:
 * it is for timing, not for use.
 *
 *   floor_extract FILE.d88     (writes into the current directory) */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const uint8_t *file;
static size_t fileSize;
static uint8_t run[4096];

static uint32_t le16(const uint8_t *p) { return p[0] | (uint32_t)p[1] << 8; }
static uint32_t le32(const uint8_t *p) {
  return le16(p) | (uint32_t)le16(p + 2) << 16;
}

/* The data of sector (c, h, r, N1) of `track` of the image at `base`, or
 * NULL. */
static const uint8_t *sector(size_t base, int track, int c, int h, int r) {
  const uint32_t offset = le32(file + base + 0x20 + 4 * (size_t)track);
  if (offset == 0) return NULL;
  size_t at = base + offset;
  for (uint32_t i = 0; at + 16 <= fileSize; ++i) {
    const uint8_t *record = file + at;
    const uint32_t count = le16(record + 4), length = le16(record + 14);
    if (count == 0) return NULL;
    if (record[0] == c && record[1] == h && record[2] == r && record[3] == 1)
      return at + 16 + 256 <= fileSize ? record + 16 : NULL;
    at += 16 + length;
    if (i + 1 == count) return NULL;
  }
  return NULL;
}

static void replace(const char *name, const uint8_t *data, size_t size) {
  char temporary[64];
  struct stat status;
  stat(name, &status);
  snprintf(temporary, sizeof temporary, ".%s.%ld.tmp", name, (long)getpid());
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0 || write(fd, data, size) != (ssize_t)size || close(fd) != 0 ||
      rename(temporary, name) != 0) {
    perror(name);
    exit(1);
  }
}

static void cut(size_t base, const char *name, int track, int r, int length) {
  int done = 0;
  while (done < length) {
    const uint8_t *data = sector(base, track, track / 2, track % 2, r);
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

int main(int argc, char **argv) {
  static const int music[25][3] = {
      {60, 1, 1536},  {60, 7, 2560},  {61, 1, 2048},  {61, 9, 2048},
      {62, 1, 1536},  {62, 7, 1536},  {62, 13, 1024}, {63, 1, 1792},
      {63, 8, 2304},  {64, 1, 2048},  {64, 9, 512},   {64, 11, 1536},
      {65, 1, 2304},  {65, 10, 1024}, {65, 14, 768},  {66, 1, 2304},
      {66, 10, 512},  {66, 12, 1280}, {67, 1, 512},   {67, 3, 1280},
      {67, 8, 1024},  {67, 12, 1280}, {68, 1, 1280},  {68, 6, 1536},
      {68, 12, 1280}};
  struct stat status;
  const int fd = argc == 2 ? open(argv[1], O_RDONLY) : -1;
  if (fd < 0 || fstat(fd, &status) != 0) return 1;
  fileSize = (size_t)status.st_size;
  uint8_t *bytes = malloc(fileSize + 1);
  if (bytes == NULL || read(fd, bytes, fileSize) != (ssize_t)fileSize) return 1;
  file = bytes;
  size_t base = 0;
  for (int image = 0; image < 64 && base + 0x2b0 <= fileSize; ++image) {
    const uint8_t *program = sector(base, 4, 2, 0, 4);
    const uint8_t *data = sector(base, 0, 0, 0, 2);
    if (program != NULL && memcmp(program, "PUSH SPACE KEY", 14) == 0) {
      printf("Program Disk\n");
      cut(base, "DRIVER", 8, 1, 4096);
    } else if (data != NULL && memcmp(data + 2, "WELCOME TO", 10) == 0) {
      printf("Data Disk\n");
      cut(base, "VOICE", 69, 1, 768);
      for (int row = 0; row < 25; ++row) {
        char name[8];
        snprintf(name, sizeof name, "MUS%02d", row);
        cut(base, name, music[row][0], music[row][1], music[row][2]);
      }
    }
    const uint32_t size = le32(file + base + 0x1c);
    if (size == 0) break;
    base += size;
  }
  return fflush(stdout) != 0;
}
