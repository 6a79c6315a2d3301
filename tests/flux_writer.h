// SPDX-License-Identifier: MIT
// Writes disks as a drive would see them, for the tests of the bitstream
// and flux formats: a D88 image's tracks laid out as a controller formats
// them (IBM System 34: gaps, syncs and CRCs), in MFM or FM, with damage on
// request; those cells as flux with jitter and a drive's drift in speed;
// and the cells or flux as HFE, MFI and SCP files. The CRCs are worked out
// here, bit by bit, not with the decoder's own table.
#ifndef D88_TESTS_FLUX_WRITER_H
#define D88_TESTS_FLUX_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/mfm.h"
#include "tests/d88_builder.h"

namespace d88test {

/// A sector as it is laid on a track, and the damage it carries.
struct TrackSector {
  SectorId id;
  Bytes data;
  bool deleted = false;
  bool badIdCrc = false;
  bool badDataCrc = false;
  bool noIdMark = false;    // the ID field's sync written as plain 00 bytes
  bool noDataMark = false;  // and the data field's
  int syncInData = -1;      // this byte of the data written as the sync A1*
  int dataMark = -1;        // the data mark's byte, if not FB (F8 deleted)
  int gap2 = -1;            // gap 2's bytes, if not 22 (MFM) or 11 (FM)
};

struct TrackLayout {
  int index = 0;  // 2 * cylinder + head
  formats::Encoding encoding = formats::Encoding::kMfm;
  std::vector<TrackSector> sectors;
};

/// The tracks of a D88 file's first image, as its records give them.
std::vector<TrackLayout> tracksOf(const Bytes& d88);

/// CRC-16 CCITT, bit by bit.
std::uint16_t crcCcitt(const Bytes& bytes);

/// The cells of one revolution of `track`: gap 4a, the index mark, and each
/// sector's ID and data fields with gap 3 of `gap3` bytes between sectors,
/// then gap 4b to `cells` cells.
formats::BitStream encodeTrack(const TrackLayout& track, std::size_t cells,
                               int gap3 = 54);

/// Cells [shift, end) and then [0, shift): the index somewhere else.
formats::BitStream rotated(const formats::BitStream& bits, std::size_t shift);
/// The first `count` cells.
formats::BitStream cutShort(const formats::BitStream& bits, std::size_t count);

/// How the drive turns: each cell takes `cellNs` times (1 + slow + wobble x
/// sin) of a turn's phase, and each transition is moved by up to
/// `jitterNs` either way, drawn from `seed`.
struct FluxStyle {
  double cellNs = 2000;
  double slow = 0.03;
  double wobble = 0.02;
  double jitterNs = 150;
  std::uint32_t seed = 1;
};

/// The flux of revolutions that follow each other: for each, the times
/// between its transitions, in ns.
std::vector<std::vector<double>> fluxOf(
    const std::vector<formats::BitStream>& revolutions, const FluxStyle& style);

/// Random flux, as an unformatted track gives: `count` intervals of 1 to
/// 12 us.
std::vector<double> noiseFlux(std::size_t count, std::uint32_t seed);

struct CellTrack {
  int cylinder = 0, head = 0;
  formats::BitStream cells;
};

/// An HFE file of `cylinders` x `sides` tracks (those not given are empty).
/// Version 3 puts an index at the start of each side, and 4,000 cells in
/// (in the first sector's data, as the tests' tracks stand) a bit rate, a
/// no-op and 3 cells of junk to skip; `weakCell`, when not
/// negative, is a cell of every track whose byte is written as weak bits.
Bytes hfeFile(const std::vector<CellTrack>& tracks, int cylinders, int sides,
              int kbps, bool version3, std::uint8_t encoding = 0,
              long weakCell = -1);

struct FluxTrack {
  int cylinder = 0, head = 0;
  std::vector<std::vector<double>> revolutions;  // intervals in ns
};

/// An SCP file of the tracks given, each with `revolutions` revolutions
/// (those it lacks repeat its last), ticks of 25 ns.
Bytes scpFile(const std::vector<FluxTrack>& tracks, int revolutions,
              int heads = 0);

/// An MFI file of `cylinders` x `heads` tracks, the first revolution of
/// each track given (in ns of a turn of 200 ms), zlib-compressed;
/// MAMEFLOPPYIMAGE or else MESSFLOPPYIMAGE. A `zoneAt` other than 0 puts a
/// zone without flux before that transition of every track: MAME's over
/// `zoneCells` cells, MESS's of no length before each of those cells.
Bytes mfiFile(const std::vector<FluxTrack>& tracks, int cylinders, int heads,
              bool mame, std::size_t zoneAt = 0, std::size_t zoneCells = 4);

/// The cells of each track of a D88 file, 250 kbit/s MFM (FM at half that)
/// at 300 rpm, one revolution each.
std::vector<CellTrack> cellTracksOf(const Bytes& d88);

/// Those tracks as flux of `revolutions` revolutions each.
std::vector<FluxTrack> fluxTracksOf(const Bytes& d88, int revolutions,
                                    FluxStyle style);

/// A full 2D disk: 80 tracks of 16 salted 256-byte sectors.
Bytes full2dDisk(std::uint8_t salt = 0);

/// Writes the flux formats' fuzz seeds into `dir`: small HFE (both
/// versions), MFI (both signatures) and SCP files of a short track of three
/// sectors, MFM and FM, and the track's cells alone.
bool writeFluxSeeds(const std::string& dir);

}  // namespace d88test

#endif  // D88_TESTS_FLUX_WRITER_H
