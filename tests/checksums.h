// SPDX-License-Identifier: MIT
// Checksums of test bytes as the libraries make them, for holding d88info's
// against: zlib's CRC-32 and libgcrypt's digests, as hex.
#ifndef D88_TESTS_CHECKSUMS_H
#define D88_TESTS_CHECKSUMS_H

#include <gcrypt.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/d88_builder.h"

namespace d88test {

inline std::string crcOf(const Bytes& bytes) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(),
                          static_cast<uInt>(bytes.size()));
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

/// The digest of `bytes` by `algorithm` (GCRY_MD_MD5, GCRY_MD_SHA1), as
/// libgcrypt computes it in one call.
inline std::string digestOf(int algorithm, const Bytes& bytes) {
  gcry_check_version(nullptr);
  std::vector<unsigned char> digest(gcry_md_get_algo_dlen(algorithm));
  gcry_md_hash_buffer(algorithm, digest.data(), bytes.data(), bytes.size());
  std::string out;
  char two[4];
  for (const unsigned char byte : digest) {
    std::snprintf(two, sizeof two, "%02x", byte);
    out += two;
  }
  return out;
}

}  // namespace d88test

#endif  // D88_TESTS_CHECKSUMS_H
