// Reader for D88 floppy-disk image files.
//
// A D88 file is a plain sequence of disk images laid back to back. Nothing
// marks the end of the sequence: it ends where fewer than a header's worth of
// bytes remain, or after 64 images. Every number is little-endian.
//
// Image header, 0x2b0 (688) bytes, at the start of each image:
//   0x00-0x0f  disk name, padded with NUL bytes (may fill all 16 bytes)
//   0x10-0x1a  other header bytes, not examined
//   0x1b       media type (0x00 2D, 0x10 2DD, 0x20 2HD)
//   0x1c-0x1f  image size in bytes, header included; the next image's header
//              follows at this distance, and no track may start beyond it
//   0x20-0x2af offsets of each track's first sector record, 164 x 4 bytes,
//              counted from the start of this header; 0 means "no track"
//
// A track is a sequence of sector records, each a 16-byte record header
// followed at once by the sector's data:
//   0x00       C, cylinder
//   0x01       H, head
//   0x02       R, sector number
//   0x03       N, size code: 128 << N bytes (N = 1 is a 256-byte sector)
//   0x04-0x05  number of sector records in this track
//   0x06-0x0d  other record bytes (density, deleted mark, status), not examined
//   0x0e-0x0f  number of data bytes that follow this record header
//
// Quirks that real images have and that the reader accepts: sectors stand in
// any order within a track (interleave), a track may hold fewer records than
// its neighbours, and absent tracks have offset 0. Numbers taken from the file
// are only claims: every position is computed in 64 bits and checked before
// the file is asked for it, so a damaged or hostile image gives short results,
// never a crash.
#ifndef D88_D88_READER_H
#define D88_D88_READER_H

#include <cstdint>
#include <cstdio>

#include "d88/byte_order.h"

namespace d88 {

constexpr std::int32_t kHeaderSize = 0x2b0;
constexpr std::int32_t kNameOffset = 0x00;
constexpr std::int32_t kNameLength = 16;
constexpr std::int32_t kMediaTypeOffset = 0x1b;
constexpr std::int32_t kDiskSizeOffset = 0x1c;
constexpr std::int32_t kTrackTableOffset = 0x20;
constexpr std::int32_t kTrackCount = 164;
constexpr std::int32_t kMaxImages = 64;

constexpr std::int32_t kRecordHeaderSize = 16;
constexpr std::int32_t kRecordCountOffset = 0x04;
constexpr std::int32_t kRecordDataLengthOffset = 0x0e;

/// The largest file position the reader asks for: files up to 2 GiB - 1.
constexpr std::int64_t kMaxPosition = INT32_MAX;

/// Where a run of sectors stands: a track index and the C, H, R of a sector.
struct SectorPosition {
  std::int32_t track, c, h, r;
};

/// Reads the images of one D88 file. It never prints: every operation answers
/// with a success flag or a count of bytes, 0 meaning nothing was found.
///
/// Sector IDs (C, H, R, N) are passed as separate integers and compared with
/// the record's bytes as values 0-255. A track index (0-163) is passed beside
/// them and is not derived from them.
class D88Reader {
 public:
  D88Reader() = default;
  ~D88Reader();
  D88Reader(const D88Reader&) = delete;
  D88Reader& operator=(const D88Reader&) = delete;

  /// Opens `path` for binary reading and indexes its images. A file that is
  /// already open is closed first. Returns false, leaving the reader closed
  /// and errno telling why, when the file cannot be opened or is not a regular
  /// file (a directory, a pipe). Returns true also when no image is found.
  /// With a null `path`, closes the file and resets the reader; returns true.
  bool open(const char* path);

  /// Number of images found by `open`, 0 to 64.
  std::int32_t imageCount() const { return count_; }

  /// Makes image `index` (0-based, in file order) the selected image.
  /// On failure nothing is selected and no track can be read.
  bool selectImage(std::int32_t index);

  /// Sector numbers at which a run of sectors continues on its next track
  /// (`first`) and after which it moves on (`last`). Stored unchecked.
  void setSectorRange(std::int32_t first, std::int32_t last);

  /// Index of the selected image, -1 when none is selected.
  std::int32_t currentImage() const { return current_; }
  /// Name of the selected image, at most 16 bytes, "" when none is selected.
  const char* diskName() const { return name_; }
  /// Media type byte of the selected image, -1 when none is selected.
  std::int32_t mediaType() const { return mediaType_; }
  /// Size field of the selected image's header, 0 when none is selected.
  std::int32_t diskSize() const { return diskSize_; }
  /// File offset of image `index`'s header, -1 when there is no such image.
  std::int32_t imageOffset(std::int32_t index) const;
  /// Track `track`'s entry in the selected image's track table; 0 (absent)
  /// for an index outside 0-163.
  std::int32_t trackOffset(std::int32_t track) const;
  /// Whether track `track` of the selected image can be read: it is present
  /// and starts within the image's size.
  bool trackUsable(std::int32_t track) const;

  /// Reads the sector with ID (c, h, r, n) of track `track` into `buffer`,
  /// at most `limit` bytes. Returns the number of bytes placed in `buffer`:
  /// the sector's data length or `limit`, whichever is smaller, less what the
  /// file did not hold; 0 when the track is not usable or holds no such sector.
  std::int32_t readSector(std::int32_t track, std::int32_t c, std::int32_t h,
                          std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                          std::int32_t limit);

  /// Reads `length` bytes of consecutive sectors of size code `n` from sector
  /// (c, h, r) of track `track` on, stepping to the next track after sector
  /// number `lastSector` (head 0 to head 1 of the same cylinder, head 1 to
  /// head 0 of the next). Returns the bytes read, a whole number of sectors
  /// (or `length`): a missing or short sector ends the run.
  std::int32_t readSectors(std::int32_t track, std::int32_t c, std::int32_t h,
                           std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                           std::int32_t length);

  /// The sector after `at` in a run: the next R, or after sector number
  /// `lastSector` the `firstSector` of the next track.
  SectorPosition nextSector(SectorPosition at) const;

  /// Writes the ID (C, H, R, N) of each record of track `track`, in record
  /// order, four bytes each, as many as fit in `bufferLength` bytes. Returns
  /// the number of bytes written; 0 when the track is not usable.
  std::int32_t listSectorIds(std::int32_t track, std::uint8_t* buffer,
                             std::int32_t bufferLength);

 private:
  void close();
  void clearSelection();
  bool seekTo(std::int64_t position);
  std::int32_t readBytes(std::uint8_t* buffer, std::int32_t length);
  // The 16-byte record header at file offset `position`; false when the
  // position is out of range or the file ends first.
  bool readRecordHeader(std::int64_t position, std::uint8_t* record);
  void scanImages();
  std::int64_t trackStart(std::int32_t track) const;

  std::FILE* file_ = nullptr;
  std::int32_t current_ = -1;
  std::int32_t count_ = 0;
  std::int32_t firstSector_ = 1;
  std::int32_t lastSector_ = 16;
  std::int32_t imageOffsets_[kMaxImages] = {};
  std::int32_t diskSize_ = 0;
  std::int32_t base_ = 0;
  std::int32_t trackOffsets_[kTrackCount] = {};
  std::int32_t mediaType_ = -1;
  char name_[kNameLength + 1] = {};
};

}  // namespace d88

#endif  // D88_D88_READER_H
