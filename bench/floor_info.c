/* SPDX-License-Identifier: MIT */
/* floor_info: the floor d88info is measured against: for each file named, one
 * read of the whole file, then for each image the CRC-32 (zlib's) of all its
 * sector data in track and record order, the checksum d88info shows, printed
 * one line an image. It walks records as the reader lists them: a track ends
 * after the record whose index is its count less one, or where the file or
 * the 65,536th record does. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

static uint32_t le16(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8;
}

static int32_t le32(const unsigned char* p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                   (uint32_t)p[3] << 24);
}

static void images(const char* path, const unsigned char* file, int64_t size) {
  int64_t base = 0;
  int image;
  for (image = 0; image < 64 && base >= 0 && base + 0x2b0 <= size; ++image) {
    const unsigned char* header = file + base;
    const int32_t diskSize = le32(header + 0x1c);
    uLong crc = crc32(0L, Z_NULL, 0);
    int64_t bytes = 0;
    int track;
    for (track = 0; track < 164; ++track) {
      const int32_t offset = le32(header + 0x20 + 4 * track);
      int64_t at = base + offset;
      int32_t i;
      if (offset == 0 || offset > diskSize) continue;
      for (i = 0; i < 65536 && at >= 0 && at + 16 <= size; ++i) {
        const uint32_t count = le16(file + at + 4);
        const uint32_t length = le16(file + at + 14);
        const int64_t held = size - (at + 16);
        const uInt take = (uInt)(held < (int64_t)length ? held : length);
        crc = crc32(crc, file + at + 16, take);
        bytes += take;
        if ((int64_t)i == (int64_t)count - 1) break;
        at += 16 + length;
      }
    }
    printf("%s: image %d crc32 %08lx (%lld bytes)\n", path, image, crc,
           (long long)bytes);
    base += diskSize;
  }
}

int main(int argc, char** argv) {
  int status = 0;
  int arg;
  for (arg = 1; arg < argc; ++arg) {
    struct stat st;
    unsigned char* file;
    ssize_t got;
    const int fd = open(argv[arg], O_RDONLY);
    if (fd < 0 || fstat(fd, &st) != 0) {
      perror(argv[arg]);
      status = 1;
      if (fd >= 0) close(fd);
      continue;
    }
    file = malloc(st.st_size > 0 ? (size_t)st.st_size : 1);
    got = file == NULL ? -1 : read(fd, file, (size_t)st.st_size);
    close(fd);
    if (got < 0) {
      perror(argv[arg]);
      status = 1;
    } else {
      images(argv[arg], file, got);
    }
    free(file);
  }
  return fflush(stdout) == 0 ? status : 1;
}
