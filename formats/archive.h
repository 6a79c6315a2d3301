// SPDX-License-Identifier: MIT
// Archives (ZIP, LZH, 7z, tar, and gzip, bzip2 and xz streams) as sources
// of files, read with libarchive: each member is then identified and read
// as a file of its own would be. A stream compressed alone (game.d88.gz)
// is one member, named as its file without the compressor's extension.
//
// Hostile archives are bounded: at most kMaxMembers members are looked at,
// at most kMaxMemberBytes of any one are read, all members together unpack
// to at most kMaxRatio times the archive's size (but always kRatioFloor,
// and never more than kMaxUnpacked), and an archive inside an archive is
// opened one level deep. A bound that is reached is a note, and what is
// past it is not read.
#ifndef D88_FORMATS_ARCHIVE_H
#define D88_FORMATS_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"

namespace formats {

constexpr std::int32_t kMaxMembers = 256;
constexpr std::int64_t kMaxMemberBytes = std::int64_t{64} << 20;
constexpr std::int64_t kMaxRatio = 1000;
constexpr std::int64_t kRatioFloor = std::int64_t{16} << 20;
/// All members together, whatever the ratio allows: they are held at once.
constexpr std::int64_t kMaxUnpacked =
    d88::kFuzzBounds ? std::int64_t{16} << 20 : std::int64_t{256} << 20;

struct ArchiveMember {
  std::string name;  // its path in the archive ("DISKS/GAME.D88"), or
                     // "outer.zip: inner.d88" for one nested a level down
  std::vector<std::uint8_t> bytes;
};

struct ArchiveContents {
  /// Empty when the archive was read; otherwise why not, from libarchive
  /// ("ZIP archive: encrypted entry").
  std::string error;
  std::vector<ArchiveMember> members;
  std::vector<std::string> notes;  // bounds reached, members passed over
};

/// Whether this build reads archives (it was built with libarchive).
bool archivesRead();

/// The members of the archive in `bytes`, a file named `fileName` (for a
/// stream compressed alone, whose member takes that name less its
/// extension).
ArchiveContents readArchive(const std::uint8_t* bytes, std::size_t length,
                            const std::string& fileName);

}  // namespace formats

#endif  // D88_FORMATS_ARCHIVE_H
