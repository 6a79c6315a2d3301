// SPDX-License-Identifier: MIT
// Checksums of sector data: CRC-32 as zlib computes it, with the lengths
// checked for zlib's narrower types, and the content checksums, whose MD5
// and SHA-1 come from libgcrypt. The page's build has neither library: the
// two headers beside this file give the same CRC-32, MD5 and SHA-1 from
// Boost's headers.
#ifdef __EMSCRIPTEN__
#include "info/gcrypt_digests.h"
#include "info/zlib_crc32.h"
#else
#include <gcrypt.h>
#include <zlib.h>
#endif

#include <string>

#include "info/analysis_parts.h"

namespace info {
namespace parts {

std::uint32_t crcStart() {
  return static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
}

std::uint32_t crcAdd(std::uint32_t crc, const std::uint8_t* data,
                     std::int32_t length) {
  if (length <= 0) return crc;
  return static_cast<std::uint32_t>(
      crc32(crc, data, static_cast<uInt>(length)));
}

std::uint32_t crcJoin(std::uint32_t first, std::uint32_t second,
                      std::int64_t secondLength) {
  if (secondLength <= 0) return first;
  return static_cast<std::uint32_t>(
      crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

namespace {

// libgcrypt wants to be told once, before any use, that the program is
// done setting it up; hashing needs no secure memory.
bool gcryptReady() {
  static const bool ready = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return ready;
}

std::string hexDigest(gcry_md_hd_t digests, int algorithm) {
  if (digests == nullptr || gcry_md_is_enabled(digests, algorithm) == 0) {
    return "";
  }
  const unsigned char* digest = gcry_md_read(digests, algorithm);
  if (digest == nullptr) return "";
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < gcry_md_get_algo_dlen(algorithm); ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xf];
  }
  return text;
}

}  // namespace

std::string contentChecksum(const std::vector<const TrackSummary*>& inOrder,
                            const std::vector<std::uint8_t>& content, bool md5,
                            std::uint32_t recordCrc, ContentChecksum& out) {
  std::int64_t sectors = 0, bytes = 0;
  bool kept = true;
  bool inRecordOrder = true;
  for (const TrackSummary* s : inOrder) {
    sectors += s->sectors;
    bytes += s->contentBytes;
    kept = kept && s->contentKept;
    inRecordOrder = inRecordOrder && s->inRecordOrder;
  }
  if (bytes > kContentBudget || sectors > kRecordBudget || !kept) {
    return "its sectors in logical order come to " + std::to_string(bytes) +
           " bytes and " + std::to_string(sectors) +
           " sectors; the content checksums cover at most " +
           std::to_string(kContentBudget) + " bytes and " +
           std::to_string(kRecordBudget) + " sectors";
  }
  // A system that forbids one of them (MD5 in FIPS mode) still gets the
  // others.
  gcry_md_hd_t digests = nullptr;
  if (!gcryptReady() || gcry_md_open(&digests, 0, 0) != 0) digests = nullptr;
  if (digests != nullptr) {
    if (md5) gcry_md_enable(digests, GCRY_MD_MD5);
    gcry_md_enable(digests, GCRY_MD_SHA1);
  }
  // The same bytes in the same order have the same CRC: computed once.
  std::uint32_t crc = crcStart();
  for (const TrackSummary* s : inOrder) {
    const std::uint8_t* data = content.data() + s->content.at;
    if (!inRecordOrder) crc = crcAdd(crc, data, s->content.length);
    if (digests != nullptr && s->content.length > 0) {
      gcry_md_write(digests, data, static_cast<std::size_t>(s->content.length));
    }
  }
  out.crc32 = inRecordOrder ? recordCrc : crc;
  out.md5 = hexDigest(digests, GCRY_MD_MD5);
  out.sha1 = hexDigest(digests, GCRY_MD_SHA1);
  out.bytes = bytes;
  out.sectors = static_cast<std::int32_t>(sectors);
  if (digests != nullptr) gcry_md_close(digests);
  return "";
}

}  // namespace parts
}  // namespace info
