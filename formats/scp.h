// SPDX-License-Identifier: MIT
// An SCP flux image (SuperCard Pro, Greaseweazle), read into D88 images in
// memory.
//
// SCP holds each track as the flux of one or more revolutions:
//   0x00-0x02  "SCP"
//   0x03       version
//   0x04       disk type
//   0x05       revolutions of each track
//   0x06       first track, 0x07 last track
//   0x08       flags (bit 0: revolutions start at the index)
//   0x09       width of a flux time in bits (0 means 16)
//   0x0a       heads: 0 both (track 2 * cylinder + head), 1 only head 0,
//              2 only head 1 (track = cylinder)
//   0x0b       resolution: a tick is 25 ns x (this + 1)
//   0x0c-0x0f  checksum: the sum of every byte from 0x10 to the file's end
//   0x10-0x2af where each of 168 tracks' headers is, 4 bytes; 0 absent
// A track header: "TRK", the track number, and for each revolution 12
// bytes: its time from index to index in ticks, its number of flux times,
// and where they start, counted from the track header. Numbers in headers
// are little-endian; a flux time is 2 bytes, big-endian, in ticks, and 0
// adds 65536 ticks to the next.
#ifndef D88_FORMATS_SCP_H
#define D88_FORMATS_SCP_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the SCP flux image held in `bytes` (the whole file, `length`
/// bytes).
LoadedDisk loadScp(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_SCP_H
