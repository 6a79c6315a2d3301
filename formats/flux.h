// SPDX-License-Identifier: MIT
// Flux to bits, and tracks of bits to a disk: what the bitstream and flux
// formats (HFE, MFI, SCP) share.
//
// A flux dump gives the times between flux transitions. A phase-locked loop
// turns them into bit cells: it keeps a cell length, counts how many cells
// fit in each interval (a transition is a 1 cell, the ones before it 0), and
// pulls its cell length and phase a little towards each transition it sees,
// so that it follows a drive's speed as it wanders by a few per cent, and
// a transition's jitter moves no cell. The cell is the data rate's: 2 us
// for 250 kbit/s MFM, 1.67 us for 300 kbit/s (a 2D disk at 360 rpm), 1 us
// for 500 kbit/s; FM's cells are twice MFM's for the same drive. The rates
// are tried on a track's first revolution, and the one that decodes is kept
// for the tracks after it.
//
// TrackReader takes each physical track in turn, as flux or as bits with
// its revolutions, decodes each revolution (formats/mfm.h) with the cells
// after it (the next revolution, or the revolution's own start again, as
// the track is a circle), and keeps each sector from the first revolution
// that read it good, or else its best read. It gives the Disk of D88 records
// (track 2 * cylinder + head) and one note for each track that did not read
// all good, and one for the whole disk.
#ifndef D88_FORMATS_FLUX_H
#define D88_FORMATS_FLUX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "formats/disk.h"
#include "formats/mfm.h"

namespace formats {

/// Bounds on what a dump may make this build do, whatever it claims.
constexpr std::size_t kMaxRevolutions = d88::kFuzzBounds ? 3 : 8;
/// Flux transitions of one track, all its revolutions together (a
/// revolution of a 2HD track has some 100,000).
constexpr std::size_t kMaxFluxPerTrack =
    d88::kFuzzBounds ? std::size_t{1} << 15 : std::size_t{1} << 21;
/// Bit cells of one track, all its revolutions together.
constexpr std::size_t kMaxCellsPerTrack =
    d88::kFuzzBounds ? std::size_t{1} << 16 : std::size_t{1} << 22;
/// Bit cells decoded for one disk, every rate tried on every track
/// together: a 2HD disk of 5 revolutions a track takes a sixth of this.
constexpr std::size_t kMaxCellsPerDisk =
    d88::kFuzzBounds ? std::size_t{1} << 18 : std::size_t{1} << 31;
/// Cylinders a D88 image's 164 tracks can take.
constexpr int kMaxCylinders = d88::kTrackCount / 2;

/// Turns flux intervals (in ticks) into cells of about `cellTicks` ticks
/// each, at most `maxCells`. `starts` gives the interval at which each
/// revolution starts, in order; `cellStarts` gets, for each, the cell at
/// which it starts. False when the bound cut the flux short.
bool fluxToBits(const std::uint32_t* intervals, std::size_t count,
                double cellTicks, std::size_t maxCells, BitStream& bits,
                const std::vector<std::size_t>& starts,
                std::vector<std::size_t>& cellStarts);

/// One rate to try on flux: the cell length in ticks of the source, the
/// encoding, and what it is called.
struct FluxRate {
  double cellTicks = 0;
  Encoding encoding = Encoding::kMfm;
  int kbps = 0;       // the data rate, as the note says it
  bool high = false;  // a 2HD rate
};

/// The rates of a disk, for a source whose tick is `tickNs` nanoseconds of
/// a drive turning at 300 rpm (a rotation-based time is taken as that).
std::vector<FluxRate> fluxRates(double tickNs);

class TrackReader {
 public:
  /// `format` names the source in the notes ("SCP flux image").
  /// `cells` bounds the cells decoded for the whole disk.
  explicit TrackReader(std::string format, std::size_t cells = kMaxCellsPerDisk)
      : format_(std::move(format)), cellsLeft_(cells), budget_(cells) {}

  /// A track as flux: the intervals of all its revolutions one after the
  /// other, `starts` the first interval of each (empty: one revolution).
  void addFlux(int cylinder, int head, const std::vector<std::uint32_t>& flux,
               std::vector<std::size_t> starts,
               const std::vector<FluxRate>& rates);

  /// A track as bits of one revolution, in `encoding` or else the other.
  void addBits(int cylinder, int head, const BitStream& bits, Encoding encoding,
               int kbps, bool high);

  /// A bound the source reached, said once in the notes.
  void bound(const std::string& note);

  /// The disk of every track added, and the notes.
  LoadedDisk finish(bool writeProtected = false);

 private:
  struct Read {
    DecodedSector sector;
    std::uint32_t ordinal = 0;  // the how-manieth sector of this ID it is
  };
  /// Takes `cells` from the disk's budget; false, with a note, when it is
  /// spent.
  bool spend(std::size_t cells);
  void sectorsBound();
  void merge(int cylinder, int head,
             const std::vector<std::vector<DecodedSector>>& revolutions,
             Encoding encoding, int kbps, bool high);

  struct Rate {
    Encoding encoding = Encoding::kMfm;
    int kbps = 0;
    bool high = false;
    bool operator==(const Rate& o) const {
      return encoding == o.encoding && kbps == o.kbps && high == o.high;
    }
  };
  struct TrackRead {
    int physical = 0;  // 2 * cylinder + head
    std::vector<Read> reads;
    Rate rate;
  };

  std::string format_;
  std::vector<TrackRead> tracks_;
  std::vector<std::string> bounds_;
  std::size_t chosen_ = 0;  // the rate of the last track that decoded
  int tracksOutside_ = 0;
  std::size_t cellsLeft_;
  std::size_t budget_;
};

}  // namespace formats

#endif  // D88_FORMATS_FLUX_H
