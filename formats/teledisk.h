// SPDX-License-Identifier: MIT
// A TeleDisk image (.td0), read into D88 images in memory; the layout is
// mapped at the top of teledisk.cpp.
#ifndef D88_FORMATS_TELEDISK_H
#define D88_FORMATS_TELEDISK_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// The image header's size: the signature, seven fields and its CRC.
constexpr std::size_t kTeleDiskHeaderSize = 12;

/// The most bytes the records of an image in advanced compression may
/// unpack to: as many as the largest disk a loader makes; in the fuzz build
/// 1 MiB, so that a packed stream that never ends costs the fuzzer little.
constexpr std::size_t kMaxTeleDiskUnpacked =
    d88::kFuzzBounds ? std::size_t{1} << 20
                     : static_cast<std::size_t>(kMaxLoadedBytes);

/// The most notes a TeleDisk image is given one by one; one more says how
/// many were left out.
constexpr std::size_t kMaxTeleDiskNotes = 64;

/// TeleDisk's CRC-16 of `length` bytes, going on from `crc`: polynomial
/// 0xA097, highest bit first, no final inversion.
std::uint16_t teleDiskCrc(const std::uint8_t* bytes, std::size_t length,
                          std::uint16_t crc = 0);

/// Whether `bytes` start with a TeleDisk header, "TD" (normal) or "td"
/// (advanced compression), whose CRC holds: the check that makes the two
/// letters a signature.
bool teleDiskHeaderCrcHolds(const std::uint8_t* bytes, std::size_t length);

/// Reads the TeleDisk image held in `bytes` (the whole file, `length`
/// bytes), in either compression, into one disk.
LoadedDisk loadTeleDisk(const std::uint8_t* bytes, std::size_t length);

/// The same, with at most `unpackLimit` bytes of records unpacked from an
/// image in advanced compression.
LoadedDisk loadTeleDiskWithin(const std::uint8_t* bytes, std::size_t length,
                              std::size_t unpackLimit);

}  // namespace formats

#endif  // D88_FORMATS_TELEDISK_H
