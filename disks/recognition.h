// SPDX-License-Identifier: MIT
// Recognition of the two disks the extractor knows: each is told by a fixed
// text at a fixed place in one 256-byte sector.
#ifndef D88_DISKS_RECOGNITION_H
#define D88_DISKS_RECOGNITION_H

#include <cstdint>

#include "d88/d88_reader.h"

namespace disks {

enum class DiskKind { kNone, kProgram, kData };

/// A recognition text and the sector it stands in.
struct Signature {
  const char* disk;  // "program disk", "data disk"
  std::int32_t track, c, h, r, n;
  std::int32_t offset;  // where the text starts in the sector
  const char* text;
  std::int32_t length;  // bytes compared; no terminator
};

/// "PUSH SPACE KEY" at byte 0 of C2 H0 R4 (track 4).
extern const Signature kProgramSignature;
/// "WELCOME TO" at byte 2 of C0 H0 R2 (track 0).
extern const Signature kDataSignature;

constexpr std::int32_t kSignatureSectorSize = 256;

/// What one recognition sector held.
struct SignatureProbe {
  bool probed =
      false;  // the data sector is read only when the program test fails
  std::int32_t got = 0;  // bytes the read returned; 0: the sector is missing
  bool matched = false;
  std::uint8_t seen[16] = {};   // the bytes where the text should stand...
  std::int32_t seenLength = 0;  // ...as many as the read returned
  /// The reader's lookup of the sector for the bytes up to the text's end,
  /// made by the walk that found it: why the text is not all there.
  d88::SectorLookup lookup;
};

struct Recognition {
  DiskKind kind = DiskKind::kNone;
  SignatureProbe program;
  SignatureProbe data;
};

/// Reads the signature's sector from the selected image into `buffer` (at
/// least 256 bytes) and compares. A sector that is missing or too short to
/// hold the whole text is no match, whatever `buffer` held before.
SignatureProbe probeSignature(d88::D88Reader& reader, const Signature& sig,
                              std::uint8_t* buffer);

/// Decides what the selected image is. The program test comes first, so a
/// disk with both texts is the program disk.
Recognition recogniseDisk(d88::D88Reader& reader, std::uint8_t* buffer);

}  // namespace disks

#endif  // D88_DISKS_RECOGNITION_H
