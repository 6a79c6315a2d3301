// SPDX-License-Identifier: MIT
// The disk every other format is read into: tracks of sector records, as a
// D88 image holds them, written out as one D88 image in memory so that the
// one reader, with its rules, reads every format.
//
// A format's loader (formats/<name>.cpp) turns the bytes of its file into a
// LoadedDisk: one Disk per image, and what it noticed on the way (a sector
// the source marks as damaged, a bound reached) as notes for d88info. It
// checks every count and offset its file gives before use, allocates nothing
// sized by an unchecked number, and refuses with a sentence what it cannot
// read. Nothing outside formats/ knows which format a disk came from.
#ifndef D88_FORMATS_DISK_H
#define D88_FORMATS_DISK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"

namespace formats {

/// One sector record, as a D88 record stores it.
struct Sector {
  std::uint8_t c = 0, h = 0, r = 0, n = 1;
  std::uint8_t density = 0;  // 0 double density (MFM), d88::kSingleDensity
  std::uint8_t deleted = 0;  // d88::kDeletedData for a deleted-data mark
  std::uint8_t status = 0;   // d88::kStatus... as the controller gave it
  std::vector<std::uint8_t> data;
};

/// The records of one track, at entry `index` (0-163) of the track table,
/// in the order they stand on the track.
struct Track {
  std::int32_t index = 0;
  std::vector<Sector> sectors;
};

/// One disk image.
struct Disk {
  std::string name;  // at most 16 bytes are kept
  std::uint8_t mediaType = d88::kMedia2D;
  bool writeProtected = false;
  std::vector<Track> tracks;
};

/// The most bytes a loaded disk may take as D88 images, all images
/// together: larger than any real floppy's D88 file many times over.
constexpr std::int64_t kMaxLoadedBytes = std::int64_t{64} << 20;

/// The most bytes of a source file a loader is given.
constexpr std::int64_t kMaxSourceBytes = std::int64_t{64} << 20;

/// What a loader made of a file.
struct LoadedDisk {
  /// Empty when the file was read; otherwise why not, as a sentence
  /// without a final full stop ("the track table ends inside the header").
  std::string refusal;
  std::vector<Disk> disks;
  /// What the format said about the disk that d88info should tell, each a
  /// sentence: sectors the source marks as damaged, a bound reached.
  std::vector<std::string> notes;
};

/// Appends `disk` to `out` as one D88 image (header, table, records in the
/// order of disk.tracks). False, leaving `out` as it was and `why` set, when
/// the image would pass kMaxLoadedBytes together with what `out` holds, or a
/// track index is outside 0-163 or given twice, or a record holds more than
/// 65535 data bytes, or a track more than 65535 records.
bool appendD88Image(const Disk& disk, std::vector<std::uint8_t>& out,
                    std::string& why);

/// The D88 file of every disk of `loaded`, back to back; empty with `why`
/// set when appendD88Image refuses one.
std::vector<std::uint8_t> d88File(const LoadedDisk& loaded, std::string& why);

/// A bounds-checked cursor over a file's bytes: every read says whether the
/// bytes were there, so a loader never reads past what the file holds.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* bytes, std::size_t length)
      : bytes_(bytes), length_(length) {}
  std::size_t position() const { return at_; }
  std::size_t remaining() const { return length_ - at_; }
  bool atEnd() const { return at_ >= length_; }
  /// Moves to `position`; false (not moved) past the end.
  bool seek(std::size_t position) {
    if (position > length_) return false;
    at_ = position;
    return true;
  }
  bool skip(std::size_t count) {
    return count <= remaining() && seek(at_ + count);
  }
  bool u8(std::uint8_t& value) {
    if (remaining() < 1) return false;
    value = bytes_[at_++];
    return true;
  }
  bool le16(std::uint16_t& value) {
    if (remaining() < 2) return false;
    value = d88::readLe16(bytes_ + at_);
    at_ += 2;
    return true;
  }
  bool le32(std::uint32_t& value) {
    if (remaining() < 4) return false;
    value = static_cast<std::uint32_t>(d88::readLe16(bytes_ + at_)) |
            (static_cast<std::uint32_t>(d88::readLe16(bytes_ + at_ + 2)) << 16);
    at_ += 4;
    return true;
  }
  /// The next `count` bytes, or null (not moved) when fewer remain.
  const std::uint8_t* take(std::size_t count) {
    if (count > remaining()) return nullptr;
    const std::uint8_t* p = bytes_ + at_;
    at_ += count;
    return p;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t length_;
  std::size_t at_ = 0;
};

}  // namespace formats

#endif  // D88_FORMATS_DISK_H
