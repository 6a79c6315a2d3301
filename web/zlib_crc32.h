// SPDX-License-Identifier: MIT
// The part of zlib's interface that d88info uses, its CRC-32, for the web
// build: Emscripten here has no zlib to link, so the checksum comes from the
// header-only Boost.CRC. The values are zlib's: CRC-32 of ISO 3309, the
// reflected polynomial 0x04c11db7, all ones in and out.
#ifndef D88_WEB_ZLIB_CRC32_H
#define D88_WEB_ZLIB_CRC32_H

#include <boost/crc.hpp>
#include <cstddef>
#include <cstdint>

#define Z_NULL 0

typedef unsigned int uInt;
typedef unsigned long uLong;
typedef unsigned char Bytef;
typedef long z_off_t;

namespace d88web {
// Boost.CRC takes a start value as the unreflected register; zlib's values
// are reflected.
inline std::uint32_t reflect32(std::uint32_t value) {
  std::uint32_t out = 0;
  for (int bit = 0; bit < 32; ++bit) out |= ((value >> bit) & 1u) << (31 - bit);
  return out;
}
}  // namespace d88web

/// zlib's crc32: `crc` carried on over `len` bytes at `buf`; the start value
/// when `buf` is null.
inline uLong crc32(uLong crc, const Bytef* buf, uInt len) {
  if (buf == Z_NULL) return 0;
  // The register holds the checksum's complement between calls.
  boost::crc_optimal<32, 0x04c11db7, 0, 0xffffffff, true, true> sum(
      d88web::reflect32(static_cast<std::uint32_t>(~crc)));
  sum.process_bytes(buf, len);
  return sum.checksum();
}

/// zlib's crc32_combine: the CRC-32 of A then B from that of A, that of B
/// and B's length. By the CRC's linearity it is A's register run on over
/// len2 zero bytes, added (xor) to B's checksum.
inline uLong crc32_combine(uLong crc1, uLong crc2, z_off_t len2) {
  static const unsigned char kZeros[4096] = {};
  boost::crc_optimal<32, 0x04c11db7, 0, 0, true, true> shift(
      d88web::reflect32(static_cast<std::uint32_t>(crc1)));
  for (z_off_t left = len2; left > 0;) {
    const std::size_t step =
        left < static_cast<z_off_t>(sizeof kZeros) ? static_cast<std::size_t>(left)
                                                   : sizeof kZeros;
    shift.process_bytes(kZeros, step);
    left -= static_cast<z_off_t>(step);
  }
  return (shift.checksum() ^ crc2) & 0xffffffffu;
}

#endif  // D88_WEB_ZLIB_CRC32_H
