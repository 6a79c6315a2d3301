// SPDX-License-Identifier: MIT
// Synthesises D88 files in memory for the tests:
//
//   D88Builder b;
//   b.image("DISK").track(4).sector({2, 0, 4, 1}, bytes);
//   std::vector<std::uint8_t> file = b.build();
//
// Offsets, sizes and record counts are laid out by build(); each can be
// overridden to make damaged images.
#ifndef D88_TESTS_D88_BUILDER_H
#define D88_TESTS_D88_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace d88test {

using Bytes = std::vector<std::uint8_t>;

struct SectorId {
  std::uint8_t c = 0, h = 0, r = 0, n = 1;
};

struct Sector {
  SectorId id;
  Bytes data;
  int count = -1;       // record count field; -1: the track's real count
  int dataLength = -1;  // data length field; -1: data.size()
  std::uint8_t density = 0, deleted = 0, status = 0;  // bytes 0x06-0x08
};

class D88Builder {
 public:
  /// Starts a new image; the tracks and sectors that follow belong to it.
  D88Builder& image(const std::string& name, std::uint8_t mediaType = 0x00);
  /// Starts track `index` (0-163) of the current image. Tracks are laid out
  /// in the order they are started.
  D88Builder& track(int index);
  D88Builder& sector(SectorId id, Bytes data);
  D88Builder& sector(Sector s);
  /// Adds sectors R1-R16 of 256 bytes with C = track / 2, H = track % 2 and
  /// the contents of sectorData().
  D88Builder& fullTrack(int index);
  /// Lays the current image's tracks out in the order of their indexes, as
  /// most tools write a disk, whatever the order they were started in.
  D88Builder& inTrackOrder();
  /// Overrides the current image's size field.
  D88Builder& sizeField(std::int32_t size);
  /// Overrides the offset stored for `track` in the current image's table.
  D88Builder& trackOffset(int track, std::int32_t offset);

  Bytes build() const;

 private:
  struct Track {
    int index;
    std::vector<Sector> sectors;
  };
  struct Image {
    std::string name;
    std::uint8_t mediaType = 0;
    std::vector<Track> tracks;
    bool sizeOverridden = false;
    std::int32_t size = 0;
    std::vector<std::pair<int, std::int32_t>> offsetOverrides;
  };
  Image& currentImage();
  Track& currentTrack();

  std::vector<Image> images_;
};

/// The 256 bytes the tests put in sector `r` of track `track`: distinct for
/// every (track, r) and every byte position, so that a wrong or misordered
/// sector shows.
Bytes sectorData(int track, int r, int size = 256);

/// The record of ID C, H, R, N holding `length` bytes of sectorData() of
/// track 2 x C + H, with `count` in its record count field (-1: the track's
/// real count).
Sector record(int c, int h, int r, int n, int length, int count = -1);

/// Sector data R`first`..R`last` of `track`, concatenated.
Bytes trackRun(int track, int first, int last);

Bytes textSector(const std::string& text, int at, int size = 256);

void putLe16(Bytes& bytes, std::size_t at, std::uint16_t value);
void putLe32(Bytes& bytes, std::size_t at, std::int32_t value);

/// "" when equal; otherwise where the two first differ, with a hex dump of
/// both around that place.
std::string describeDifference(const Bytes& want, const Bytes& got);

}  // namespace d88test

#endif  // D88_TESTS_D88_BUILDER_H
