/* SPDX-License-Identifier: MIT */
/* floor_info: the floor d88info is measured against: for each file named, one
 * read of the whole file, then for each image the checksums d88info shows,
 * printed one line an image: the CRC-32 (zlib's) of all its sector data in
 * track and record order, and the CRC-32, MD5 and SHA-1 (libgcrypt's) of its
 * sectors in logical order, each track's by R. As in d88info, the CRC-32 is
 * one pass over the bytes while every track's records stand in logical
 * order (an ordinary disk): the logical order's is then the record order's,
 * and it is computed apart only from the first track that differs on. It
 * walks records as the
 * reader lists them: a track ends after the record whose index is its count
 * less one, or where the file or the 65,536th record does. Repeated IDs,
 * which ordinary disks do not have, are not looked for. With --no-md5 first
 * it leaves out the MD5, as d88info's text does. */
#include <fcntl.h>
#include <gcrypt.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

struct piece {
  const unsigned char* data;
  uInt length;
};

static struct piece pieces[65536], sorted[65536];

static void hex(char* out, const unsigned char* digest, unsigned size) {
  unsigned i;
  for (i = 0; i < size; ++i) sprintf(out + 2 * i, "%02x", digest[i]);
}

static int withMd5 = 1;

static void images(const char* path, const unsigned char* file, int64_t size) {
  int64_t base = 0;
  int image;
  gcry_md_hd_t digests;
  char md5[33], sha1[41];
  for (image = 0; image < 64 && base >= 0 && base + 0x2b0 <= size; ++image) {
    const unsigned char* header = file + base;
    const int32_t diskSize = le32(header + 0x1c);
    uLong crc = crc32(0L, Z_NULL, 0);
    uLong content = crc32(0L, Z_NULL, 0);
    int64_t bytes = 0;
    int track, ordered = 1;
    if (gcry_md_open(&digests, GCRY_MD_SHA1, 0) != 0) exit(1);
    if (withMd5) gcry_md_enable(digests, GCRY_MD_MD5);
    for (track = 0; track < 164; ++track) {
      const int32_t offset = le32(header + 0x20 + 4 * track);
      int64_t at = base + offset;
      int32_t i, k, listed = 0;
      unsigned char rs[65536];
      int32_t starts[257];
      const uLong before = crc;
      if (offset == 0 || offset > diskSize) continue;
      for (i = 0; i < 65536 && at >= 0 && at + 16 <= size; ++i) {
        const uint32_t count = le16(file + at + 4);
        const uint32_t length = le16(file + at + 14);
        const int64_t held = size - (at + 16);
        const uInt take = (uInt)(held < (int64_t)length ? held : length);
        crc = crc32(crc, file + at + 16, take);
        bytes += take;
        pieces[listed].data = file + at + 16;
        pieces[listed].length = take;
        rs[listed++] = file[at + 2];
        if ((int64_t)i == (int64_t)count - 1) break;
        at += 16 + length;
      }
      /* By R: a count of each value places every record. */
      for (k = 0; k < 257; ++k) starts[k] = 0;
      for (i = 0; i < listed; ++i) ++starts[rs[i] + 1];
      for (k = 1; k < 257; ++k) starts[k] += starts[k - 1];
      for (i = 0; i < listed; ++i) sorted[starts[rs[i]]++] = pieces[i];
      for (i = 0; i < listed && ordered; ++i) {
        if (sorted[i].data != pieces[i].data) {
          ordered = 0;
          content = before;
        }
      }
      for (i = 0; i < listed; ++i) {
        if (!ordered) {
          content = crc32(content, sorted[i].data, sorted[i].length);
        }
        gcry_md_write(digests, sorted[i].data, sorted[i].length);
      }
    }
    if (ordered) content = crc;
    md5[0] = '\0';
    if (withMd5) hex(md5, gcry_md_read(digests, GCRY_MD_MD5), 16);
    hex(sha1, gcry_md_read(digests, GCRY_MD_SHA1), 20);
    gcry_md_close(digests);
    printf("%s: image %d crc32 %08lx (%lld bytes), content %08lx %s %s\n", path,
           image, crc, (long long)bytes, content, md5, sha1);
    base += diskSize;
  }
}

int main(int argc, char** argv) {
  int status = 0;
  int arg;
  if (gcry_check_version(GCRYPT_VERSION) == NULL) return 1;
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  if (argc > 1 && strcmp(argv[1], "--no-md5") == 0) {
    withMd5 = 0;
    --argc;
    ++argv;
  }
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
