// SPDX-License-Identifier: MIT
// The part of zlib's interface that d88info uses, its CRC-32, for the web
// build: Emscripten here has no zlib to link. The values are zlib's: CRC-32
// of ISO 3309, the reflected polynomial 0xedb88320, all ones in and out.
// As fast as the page needs on the hostile layouts, which checksum a
// gigabyte: eight bytes a step through eight tables, and a combination in
// steps of log2 of the length, as zlib's own.
#ifndef D88_INFO_ZLIB_CRC32_H
#define D88_INFO_ZLIB_CRC32_H

#include <cstddef>
#include <cstdint>

#define Z_NULL 0

typedef unsigned int uInt;
typedef unsigned long uLong;
typedef unsigned char Bytef;
typedef long z_off_t;

namespace d88web {

constexpr std::uint32_t kPolynomial = 0xedb88320u;

// table[k][b]: the register after byte b and then k zero bytes.
struct CrcTables {
  std::uint32_t table[8][256];
  CrcTables() : table() {
    for (std::uint32_t b = 0; b < 256; ++b) {
      std::uint32_t c = b;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
      table[0][b] = c;
    }
    for (std::uint32_t b = 0; b < 256; ++b) {
      for (int k = 1; k < 8; ++k) {
        const std::uint32_t c = table[k - 1][b];
        table[k][b] = (c >> 8) ^ table[0][c & 0xffu];
      }
    }
  }
};

inline const CrcTables& crcTables() {
  static const CrcTables tables;
  return tables;
}

// a x b modulo the polynomial, both reflected, x^0 as the top bit.
inline std::uint32_t multiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1u) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^(8 x bytes) modulo the polynomial: the register's shift over that many
// zero bytes.
inline std::uint32_t zeroBytesShift(std::uint64_t bytes) {
  std::uint32_t power = 1u << 23;  // x^8, one byte
  std::uint32_t out = 1u << 31;    // x^0
  for (; bytes != 0; bytes >>= 1) {
    if (bytes & 1u) out = multiplyModP(power, out);
    power = multiplyModP(power, power);
  }
  return out;
}

}  // namespace d88web

/// zlib's crc32: `crc` carried on over `len` bytes at `buf`; the start value
/// when `buf` is null.
inline uLong crc32(uLong crc, const Bytef* buf, uInt len) {
  if (buf == Z_NULL) return 0;
  const auto& t = d88web::crcTables().table;
  std::uint32_t c = ~static_cast<std::uint32_t>(crc);
  for (; len >= 8; len -= 8, buf += 8) {
    const std::uint32_t low = c ^ (static_cast<std::uint32_t>(buf[0]) |
                                   static_cast<std::uint32_t>(buf[1]) << 8 |
                                   static_cast<std::uint32_t>(buf[2]) << 16 |
                                   static_cast<std::uint32_t>(buf[3]) << 24);
    c = t[7][low & 0xffu] ^ t[6][(low >> 8) & 0xffu] ^
        t[5][(low >> 16) & 0xffu] ^ t[4][low >> 24] ^ t[3][buf[4]] ^
        t[2][buf[5]] ^ t[1][buf[6]] ^ t[0][buf[7]];
  }
  for (; len > 0; --len, ++buf) c = (c >> 8) ^ t[0][(c ^ *buf) & 0xffu];
  return ~c;
}

/// zlib's crc32_combine: the CRC-32 of A then B from that of A, that of B
/// and B's length: A's checksum shifted over len2 zero bytes, added (xor)
/// to B's.
inline uLong crc32_combine(uLong crc1, uLong crc2, z_off_t len2) {
  if (len2 <= 0) return crc1;
  return d88web::multiplyModP(
             d88web::zeroBytesShift(static_cast<std::uint64_t>(len2)),
             static_cast<std::uint32_t>(crc1)) ^
         static_cast<std::uint32_t>(crc2);
}

#endif  // D88_INFO_ZLIB_CRC32_H
