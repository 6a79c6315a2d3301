// SPDX-License-Identifier: MIT
// DIM images (DIFC.X on the X68000, and PC-98 tools): a header and the
// tracks of the media type's fixed geometry, raw.
//
// Header, 0x100 bytes:
//   0x00       media type: 0x00 2HS (9 sectors of 1024 bytes), 0x01 2HC
//              (15 of 512, the 1.2M 2HD of 80 cylinders), 0x02 2HDE (9 of
//              1024), 0x11 2HQ (18 of 512, 1.44M); 80 cylinders, 2 heads
//   0x01-0xaa  one byte a track (cylinder 0 head 0, cylinder 0 head 1,
//              ...): non-zero when the track is in the file
//   0xab-0xb7  "DIFC HEADER  "
//   0xb8-0xff  the rest of the header (date, comment), not read
// The tracks that are in the file follow at 0x100 in track order, each its
// sectors R 1 up.
//
// As D88: track index 2 * cylinder + head, each sector's C, H and R as it
// stands, every sector MFM, the media byte 2HD. A track flag past the
// geometry's tracks is a note; a file that ends before the last track's
// last sector keeps the whole sectors before it, as a note.
#include "formats/dim.h"

#include <cstring>

#include "formats/sector_formats_util.h"

namespace formats {

namespace {

constexpr std::size_t kHeaderBytes = 0x100;
constexpr std::size_t kFlagsOffset = 0x01;
constexpr std::size_t kFlagCount = 0xaa;
constexpr std::size_t kSignatureOffset = 0xab;
constexpr char kSignature[] = "DIFC HEADER  ";
constexpr std::size_t kSignatureLength = sizeof kSignature - 1;

struct Geometry {
  std::uint8_t type;
  const char* name;
  std::uint8_t sectors;
  std::uint8_t n;
  std::uint8_t cylinders;
};

constexpr Geometry kGeometries[] = {
    {0x00, "2HS", 9, 3, 80},
    {0x01, "2HC", 15, 2, 80},
    {0x02, "2HDE", 9, 3, 80},
    {0x11, "2HQ", 18, 2, 80},
};

}  // namespace

LoadedDisk loadDim(const std::uint8_t* bytes, std::size_t length) {
  LoadedDisk loaded;
  if (length < kHeaderBytes) {
    loaded.refusal = "the file ends inside its 256-byte header";
    return loaded;
  }
  if (std::memcmp(bytes + kSignatureOffset, kSignature, kSignatureLength) !=
      0) {
    loaded.refusal = "the header does not hold \"DIFC HEADER\" at byte 171";
    return loaded;
  }
  const Geometry* geometry = nullptr;
  for (const Geometry& g : kGeometries) {
    if (g.type == bytes[0]) geometry = &g;
  }
  if (geometry == nullptr) {
    loaded.refusal = "the media type " + std::to_string(bytes[0]) +
                     " is none of 0 (2HS), 1 (2HC), 2 (2HDE) and 17 (2HQ)";
    return loaded;
  }
  const std::size_t tracks = std::size_t{2} * geometry->cylinders;
  const std::size_t sectorBytes = std::size_t{128} << geometry->n;
  std::int64_t stray = 0;
  for (std::size_t t = tracks; t < kFlagCount; ++t) {
    if (bytes[kFlagsOffset + t] != 0) ++stray;
  }
  if (stray > 0) {
    loaded.notes.push_back(std::to_string(stray) + " track flag(s) past the " +
                           geometry->name + " geometry's " +
                           std::to_string(tracks) + " tracks are not read");
  }
  Disk disk;
  disk.mediaType = d88::kMedia2HD;
  LoadBudget budget;
  ByteReader in(bytes, length);
  in.seek(kHeaderBytes);
  std::int64_t wanted = 0;
  std::int64_t read = 0;
  for (std::size_t t = 0; t < tracks; ++t) {
    if (bytes[kFlagsOffset + t] == 0) continue;
    wanted += geometry->sectors;
    Track track;
    track.index = static_cast<std::int32_t>(t);
    for (std::uint8_t r = 1; r <= geometry->sectors; ++r) {
      const std::uint8_t* data = in.take(sectorBytes);
      if (data == nullptr) break;
      if (!budget.take(static_cast<std::int64_t>(sectorBytes))) {
        loaded.refusal = LoadBudget::refusal();
        return loaded;
      }
      Sector s;
      s.c = static_cast<std::uint8_t>(t / 2);
      s.h = static_cast<std::uint8_t>(t % 2);
      s.r = r;
      s.n = geometry->n;
      s.data.assign(data, data + sectorBytes);
      track.sectors.push_back(std::move(s));
      ++read;
    }
    if (!track.sectors.empty()) disk.tracks.push_back(std::move(track));
  }
  if (read < wanted) {
    loaded.notes.push_back("the file ends after " + std::to_string(read) +
                           " of the " + std::to_string(wanted) +
                           " sectors its tracks hold: the rest are left out");
  }
  loaded.disks.push_back(std::move(disk));
  return loaded;
}

}  // namespace formats
