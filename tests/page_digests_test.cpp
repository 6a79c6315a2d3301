// SPDX-License-Identifier: MIT
// The page's stand-in for libgcrypt's digests (info/gcrypt_digests.h),
// built natively where Boost's headers are: through its handle, MD5 and
// SHA-1 give the known digests, fed whole and in pieces, each only where it
// is enabled, and nothing fed after the first read changes them.
#include <gtest/gtest.h>

#include <boost/uuid/detail/md5.hpp>
#include <boost/uuid/detail/sha1.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// In a namespace of its own: its names are libgcrypt's, which the rest of
// the tests link.
namespace page {
#include "info/gcrypt_digests.h"
}  // namespace page

namespace {

std::string hex(const unsigned char* digest, unsigned length) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xf];
  }
  return text;
}

std::string digestOf(page::gcry_md_hd_t h, int algo) {
  const unsigned char* digest = page::gcry_md_read(h, algo);
  return digest == nullptr ? "none"
                           : hex(digest, page::gcry_md_get_algo_dlen(algo));
}

struct Case {
  std::vector<std::uint8_t> bytes;
  const char* md5;
  const char* sha1;
};

std::vector<Case> cases() {
  std::vector<std::uint8_t> pattern(1000);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    pattern[i] = static_cast<std::uint8_t>(i * 131 + 7);
  }
  return {
      {{},
       "d41d8cd98f00b204e9800998ecf8427e",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {{'a', 'b', 'c'},
       "900150983cd24fb0d6963f7d28e17f72",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {pattern, "0b8ae90ded6089334e353eb2669ab5e6",
       "425b5f2d2d344f4f6467cda9065cdc840619dc2d"},
  };
}

TEST(PageDigests, BothDigestsInPieces) {
  for (const Case& c : cases()) {
    for (std::size_t piece : {1, 63, 64, 65, 1000}) {
      page::gcry_md_hd_t h = nullptr;
      ASSERT_EQ(page::gcry_md_open(&h, 0, 0), 0u);
      page::gcry_md_enable(h, page::GCRY_MD_MD5);
      page::gcry_md_enable(h, page::GCRY_MD_SHA1);
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        const std::size_t left = c.bytes.size() - at;
        page::gcry_md_write(h, c.bytes.data() + at,
                            left < piece ? left : piece);
      }
      EXPECT_EQ(digestOf(h, page::GCRY_MD_SHA1), c.sha1)
          << c.bytes.size() << " bytes in pieces of " << piece;
      EXPECT_EQ(digestOf(h, page::GCRY_MD_MD5), c.md5)
          << c.bytes.size() << " bytes in pieces of " << piece;
      page::gcry_md_close(h);
    }
  }
}

TEST(PageDigests, OnlyWhatIsEnabledAndNothingAfterTheRead) {
  const Case c = cases()[2];
  page::gcry_md_hd_t h = nullptr;
  ASSERT_EQ(page::gcry_md_open(&h, page::GCRY_MD_SHA1, 0), 0u);
  page::gcry_md_write(h, c.bytes.data(), c.bytes.size());
  EXPECT_EQ(digestOf(h, page::GCRY_MD_MD5), "none");
  EXPECT_EQ(digestOf(h, page::GCRY_MD_SHA1), c.sha1);
  page::gcry_md_write(h, c.bytes.data(), c.bytes.size());
  EXPECT_EQ(digestOf(h, page::GCRY_MD_SHA1), c.sha1);
  page::gcry_md_close(h);
}

}  // namespace
