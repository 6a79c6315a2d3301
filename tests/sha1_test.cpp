// SPDX-License-Identifier: MIT
// The page's SHA-1 (info/sha1.h, which its build uses in place of
// libgcrypt's): libgcrypt's digest for every length about a block's edges
// and the padding's, the message fed whole and in pieces of each size.
#include "info/sha1.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/checksums.h"

namespace {

std::string pageSha1(const std::vector<std::uint8_t>& bytes,
                     std::size_t piece) {
  info::Sha1 sha1;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t left = bytes.size() - at;
    sha1.update(bytes.data() + at, left < piece ? left : piece);
  }
  unsigned char digest[info::Sha1::kDigestBytes];
  sha1.finish(digest);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 0xf];
  }
  return text;
}

TEST(PageSha1, KnownDigests) {
  EXPECT_EQ(pageSha1({}, 1), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(pageSha1({'a', 'b', 'c'}, 3),
            "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(PageSha1, LibgcryptsDigestForEveryLengthAndPiece) {
  // Lengths at a block's edges (64) and at the padding's (55 fits the length
  // in the same block, 56 does not), two blocks on, and a track's worth.
  const std::size_t lengths[] = {0,   1,   55,  56,  57,  63,   64,   65,
                                 119, 120, 127, 128, 129, 4096, 65543};
  // Pieces that fill a block exactly, fall short of it and run past it.
  const std::size_t pieces[] = {1, 7, 55, 63, 64, 65, 1000, 1 << 20};
  for (std::size_t length : lengths) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 131 + length);
    }
    const std::string want = d88test::digestOf(GCRY_MD_SHA1, bytes);
    for (std::size_t piece : pieces) {
      EXPECT_EQ(pageSha1(bytes, piece), want)
          << length << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
