// SPDX-License-Identifier: MIT
// What a file given as a D88 file is: a D88 file, a raw sector image that
// can be read as one, or something else, and what that seems to be.
//
// A raw sector image (.2d, .2dd, .2hd, .img) holds nothing but the sectors of
// every track, in order: cylinder 0 head 0, cylinder 0 head 1, cylinder 1 ...
// Only its size tells its geometry, so only the exact sizes below are taken
// as one. It is read as a D88 file made from it in memory, one regular image
// whose records say C, H, R from 1 and N, so that the reader's rules stay one.
#ifndef D88_DISK_FILE_H
#define D88_DISK_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"

namespace d88 {

/// The shape of a raw sector image of a known kind of disk.
struct RawGeometry {
  const char* media;  // "2D", "2DD", "2HD", "2HC", "1D"
  std::int32_t cylinders, heads, sectors, sectorBytes;
  std::uint8_t mediaType;  // the D88 media byte it is given
  std::uint8_t sizeCode;   // N: 128 << N is sectorBytes

  std::int64_t bytes() const {
    return std::int64_t{cylinders} * heads * sectors * sectorBytes;
  }
};

/// The geometry whose raw sector image is exactly `size` bytes; null when
/// none is.
const RawGeometry* rawGeometryOfSize(std::int64_t size);

/// "2D, 40 x 2 x 16 x 256 (cylinders x heads x sectors x bytes)".
std::string rawGeometryText(const RawGeometry& geometry);

/// The one D88 image a raw sector image of `geometry` stands for: every
/// track at entry 2 x C + H, its records C, H, R 1 up, N, in order, with
/// the data of `raw` (geometry.bytes() of it).
std::vector<std::uint8_t> d88FromRaw(const RawGeometry& geometry,
                                     const std::uint8_t* raw);

/// Whether the selected image of `reader` is plausibly a D88 image, rather
/// than other bytes read as one: decided here for both tools. An image is
/// taken as one unless its header is clearly something else: no track it
/// lists lies in the file, and its media byte is no known type or its size
/// field is smaller than a header or larger than the file; or an unknown
/// media byte, such a size and a track outside the image all at once.
bool plausibleImage(const D88Reader& reader);

/// What a file that is not a D88 file looks like, by its first bytes
/// `start` (as many as it has, up to kLookBytes) and its size: a raw sector
/// image, another disk-image format, an archive, or text. "" when nothing
/// tells.
constexpr std::int32_t kLookBytes = 4096;
std::string looksLike(const std::uint8_t* start, std::int32_t length,
                      std::int64_t size);

/// How a file was opened.
enum class DiskFileKind {
  kD88,     // a plausible D88 image starts at offset 0
  kRaw,     // a raw sector image, read as the D88 image made from it
  kNotD88,  // neither: the reader holds the file as it is
};

struct OpenedDiskFile {
  bool opened = false;
  int error = 0;  // errno when not opened
  DiskFileKind kind = DiskFileKind::kD88;
  const RawGeometry* raw = nullptr;  // for kRaw
  std::string looksLike;             // for kNotD88: as looksLike() says
  std::int64_t fileSize = -1;        // of the file itself
};

/// Opens `path` with `reader` and tells what it is. A file that is no D88
/// file but has the size of a raw sector image is read as one, unless
/// `d88Only`; any other file is left open as it is, for the reader to read
/// as it always has.
OpenedDiskFile openDiskFile(D88Reader& reader, const char* path, bool d88Only);

/// "not a D88 file", with what it looks like when anything tells.
std::string notD88Text(const OpenedDiskFile& file);

}  // namespace d88

#endif  // D88_DISK_FILE_H
