// SPDX-License-Identifier: MIT
#include "formats/mfi.h"

#include <cstring>

#include "formats/flux.h"

#ifdef D88_HAVE_ZLIB
#include <zlib.h>
#endif

namespace formats {

#ifdef D88_HAVE_ZLIB

namespace {

constexpr std::size_t kHeaderSize = 0x20;
constexpr std::size_t kEntrySize = 16;
// A MAMEFLOPPYIMAGE cylinder field splits in two: 0x80000050 is 80 cylinders at resolution 2.
constexpr std::uint32_t kCylinderMask = 0x3fffffff;
constexpr int kResolutionShift = 30;
constexpr std::uint32_t kTimeMask = 0x0fffffff;
constexpr int kTypeShift = 28;
// At 300 rpm a turn lasts 200 ms, or 200e6 ns, so one unit comes to exactly 1 ns.
constexpr std::uint32_t kCellsPerTurn = 200000000;
// Units of a turn, as nanoseconds of a drive at 300 rpm.
constexpr double kTickNs = 200e6 / kCellsPerTurn;
constexpr std::uint32_t kMaxHeads = 2;

// The flux intervals of a track's cells; false when a bound cuts them.
bool fluxOf(const std::vector<std::uint8_t>& cells, bool levels,
            std::vector<std::uint32_t>& flux) {
  // 64 bits wide, as a cell's length takes up to 28 bits and a long run without transitions can
  // sum past 32.
  std::uint64_t since = 0;  // time since the last transition
  int level = -1;           // MESSFLOPPYIMAGE: the last cell's direction
  bool inZone = false;      // MAMEFLOPPYIMAGE: inside a zone without flux
  for (std::size_t at = 0; at + 4 <= cells.size(); at += 4) {
    const std::uint32_t cell = static_cast<std::uint32_t>(
        d88::readLe16(cells.data() + at) |
        (std::uint32_t{d88::readLe16(cells.data() + at + 2)} << 16));
    const std::uint32_t type = cell >> kTypeShift;
    bool transition = false;
    if (levels) {
      if (type <= 1) {
        // A first cell, or the first after a zone, only sets the direction: types 0, 1, 1, 0 give
        // transitions at the second and fourth cells.
        transition = level >= 0 && static_cast<int>(type) != level;
        level = static_cast<int>(type);
      } else {
        level = -1;
      }
    } else if (type == 0) {
      transition = !inZone;
    } else {
      // Any type but 0 and 3 opens a zone; its time still counts towards the interval that spans
      // it.
      inZone = type != 3;
    }
    // A transition stands at its cell's start, so this comes before the cell's own length is
    // added. Type 0 cells of 400, 600 and 500 give intervals 400 and 600; the first cell, at time
    // 0, gives none.
    if (transition && since > 0) {
      if (flux.size() >= kMaxFluxPerTrack) return false;
      flux.push_back(since < 0xffffffffu ? static_cast<std::uint32_t>(since)
                                         : 0xffffffffu);
      since = 0;
    }
    since += cell & kTimeMask;
  }
  return true;
}

}  // namespace

// A bad header refuses the whole image; a bad track entry is reported through the reader and costs
// only that track.
LoadedDisk loadMfi(const std::uint8_t* bytes, std::size_t length) {
  LoadedDisk loaded;
  if (length < kHeaderSize) {
    loaded.refusal = "the file ends inside the MFI header";
    return loaded;
  }
  // The 16 bytes compared are the 15 letters and the closing NUL.
  const bool levels = std::memcmp(bytes, "MESSFLOPPYIMAGE", 16) == 0;
  if (!levels && std::memcmp(bytes, "MAMEFLOPPYIMAGE", 16) != 0) {
    loaded.refusal = "the file does not start with an MFI signature";
    return loaded;
  }
  ByteReader in(bytes, length);
  in.seek(0x10);
  std::uint32_t cylinderField = 0, heads = 0;
  // The length check above covers both fields, so these reads need no check.
  in.le32(cylinderField);
  in.le32(heads);
  const std::uint32_t cylinders =
      levels ? cylinderField : cylinderField & kCylinderMask;
  const int resolution =
      levels ? 0 : static_cast<int>(cylinderField >> kResolutionShift);
  if (heads < 1 || heads > kMaxHeads) {
    loaded.refusal =
        "the MFI header gives " + std::to_string(heads) + " heads, not 1 or 2";
    return loaded;
  }
  if (cylinders < 1 || cylinders > 0xff || resolution > 2) {
    loaded.refusal = "the MFI header gives " + std::to_string(cylinders) +
                     " cylinders at a resolution of " +
                     std::to_string(resolution) + ", more than a disk holds";
    return loaded;
  }
  // Track positions: every 1/2^resolution of a cylinder, the last whole.
  const std::size_t positions =
      ((std::size_t{cylinders} - 1) << resolution) + 1;
  // Dividing the room left counts whole entries only, and keeps every table seek below inside the
  // file.
  if ((length - kHeaderSize) / kEntrySize < positions * heads) {
    loaded.refusal = "the MFI track table runs past the file's end";
    return loaded;
  }
  TrackReader reader(levels ? "MFI image (MESSFLOPPYIMAGE)" : "MFI image");
  const std::vector<FluxRate> rates = fluxRates(kTickNs);
  // Only whole cylinders are read: at resolution 2, p goes 0, 4, 8 and the quarter tracks between
  // are passed over.
  for (std::size_t p = 0; p < positions; p += std::size_t{1} << resolution) {
    const int cylinder = static_cast<int>(p >> resolution);
    if (cylinder >= kMaxCylinders) {
      reader.bound("the MFI image's cylinders past " +
                   std::to_string(kMaxCylinders - 1) + " are left out");
      break;
    }
    for (std::uint32_t head = 0; head < heads; ++head) {
      // With 2 heads at resolution 1, cylinder 3 head 1 has p = 6, so entry 13, at byte 32 + 16 *
      // 13 = 240.
      in.seek(kHeaderSize + kEntrySize * (p * heads + head));
      std::uint32_t offset = 0, compressed = 0, size = 0;
      in.le32(offset);
      in.le32(compressed);
      in.le32(size);
      if (offset == 0 || compressed == 0 || size == 0) continue;  // unformatted
      // The offset is tested first so that the subtraction cannot wrap.
      if (offset > length || compressed > length - offset) {
        reader.bound("some MFI tracks lie past the file's end");
        continue;
      }
      // Checked before the buffer is allocated, since the size comes from the file.
      if (size % 4 != 0 || size / 4 > kMaxFluxPerTrack) {
        reader.bound("some MFI tracks claim more than " +
                     std::to_string(kMaxFluxPerTrack) +
                     " cells, or a part of one, and are left out");
        continue;
      }
      std::vector<std::uint8_t> cells(size);
      // Holds the buffer's room going in and the bytes written coming out; a shorter result is
      // rejected too, or the zeros left would pass for type 0 cells.
      uLongf got = size;
      if (uncompress(cells.data(), &got, bytes + offset, compressed) != Z_OK ||
          got != size) {
        reader.bound("some MFI tracks do not decompress to their size");
        continue;
      }
      std::vector<std::uint32_t> flux;
      if (!fluxOf(cells, levels, flux)) {
        reader.bound("a track's flux holds more than " +
                     std::to_string(kMaxFluxPerTrack) +
                     " transitions, and only those are read");
      }
      reader.addFlux(cylinder, static_cast<int>(head), flux, {0}, rates);
    }
  }
  return reader.finish();
}

#else  // no zlib

// Same signature as the zlib version, so callers build unchanged and get a refusal.
LoadedDisk loadMfi(const std::uint8_t*, std::size_t) {
  LoadedDisk loaded;
  loaded.refusal =
      "MFI images are not read by this build: it has no zlib for their "
      "tracks";
  return loaded;
}

#endif

}  // namespace formats
