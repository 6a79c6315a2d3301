// SPDX-License-Identifier: MIT
// CRC-32 of sector data, as zlib computes it, with the lengths checked for
// zlib's narrower types.
#include <zlib.h>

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

}  // namespace parts
}  // namespace info
