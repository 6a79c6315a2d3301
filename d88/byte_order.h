// SPDX-License-Identifier: MIT
// Little-endian fields of D88 files, assembled and written byte by byte from
// the lowest address up so that the host's byte order never matters.
#ifndef D88_BYTE_ORDER_H
#define D88_BYTE_ORDER_H

#include <cstdint>

namespace d88 {

/// The 16-bit little-endian number at `p`, 0 to 65535.
inline std::uint16_t readLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

/// The 32-bit little-endian number at `p`, read as a signed (two's
/// complement) value.
inline std::int32_t readLe32(const std::uint8_t* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) |
                          (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) |
                          (static_cast<std::uint32_t>(p[3]) << 24);
  // Converting an out-of-range value to a signed type is not portable before
  // C++20; go through the complement, which always fits.
  if (u <= static_cast<std::uint32_t>(INT32_MAX)) {
    return static_cast<std::int32_t>(u);
  }
  return -static_cast<std::int32_t>(~u) - 1;
}

/// Stores `value` at `p` as a 16-bit little-endian number.
inline void writeLe16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

/// Stores `value` at `p` as a 32-bit little-endian number.
inline void writeLe32(std::uint8_t* p, std::uint32_t value) {
  writeLe16(p, value);
  writeLe16(p + 2, value >> 16);
}

}  // namespace d88

#endif  // D88_BYTE_ORDER_H
