// SPDX-License-Identifier: MIT
#include "formats/scp.h"

#include <cstring>

#include "formats/flux.h"

namespace formats {

namespace {

// Checks an SCP image's header, then walks its track table and unpacks each track's revolutions
// into one list of flux times. A TrackReader takes that list with the place where each revolution
// starts and the rates derived from the tick length, and its finish() makes the result once the
// table is done. A header that cannot be used ends the load with a refusal; later trouble is
// reported through the reader, and reading goes on with what is left.
constexpr std::size_t kHeaderSize = 0x2b0;
constexpr std::size_t kTableOffset = 0x10;
constexpr int kTableEntries = 168;
constexpr std::size_t kTrackHeaderSize = 4;
constexpr std::size_t kRevolutionEntrySize = 12;
constexpr double kBaseTickNs = 25;

}  // namespace

LoadedDisk loadScp(const std::uint8_t* bytes, std::size_t length) {
  LoadedDisk loaded;
  if (length < kHeaderSize) {
    loaded.refusal = "the file ends inside the SCP header";
    return loaded;
  }
  if (std::memcmp(bytes, "SCP", 3) != 0) {
    loaded.refusal = "the file does not start with an SCP signature";
    return loaded;
  }
  const std::size_t revolutions = bytes[0x05];
  const int firstTrack = bytes[0x06];
  const int lastTrack = bytes[0x07];
  const int width = bytes[0x09];
  const int heads = bytes[0x0a];
  // The byte widens to int before 1 is added, so 0 gives 25 ns, 1 gives 50 ns and 255 gives 6400
  // ns without wrapping.
  const double tickNs = kBaseTickNs * (bytes[0x0b] + 1);
  if (revolutions == 0) {
    loaded.refusal = "the SCP header gives no revolutions";
    return loaded;
  }
  if (width != 0 && width != 16) {
    loaded.refusal = "the SCP image's flux times are " + std::to_string(width) +
                     " bits wide, not 16";
    return loaded;
  }
  if (heads > 2) {
    loaded.refusal = "the SCP header gives heads " + std::to_string(heads) +
                     ", not 0, 1 or 2";
    return loaded;
  }
  TrackReader reader("SCP flux image");
  std::uint32_t sum = 0;
  // The sum wraps modulo 2^32, the width of the stored value. A mismatch is only reported; the
  // tracks are still read.
  for (std::size_t i = kTableOffset; i < length; ++i) sum += bytes[i];
  if (sum != static_cast<std::uint32_t>(d88::readLe32(bytes + 0x0c))) {
    reader.bound("the SCP header's checksum does not match the file");
  }
  const std::size_t used =
      revolutions < kMaxRevolutions ? revolutions : kMaxRevolutions;
  if (used < revolutions) {
    reader.bound("only the first " + std::to_string(kMaxRevolutions) +
                 " revolutions of each track are read");
  }
  const std::vector<FluxRate> rates = fluxRates(tickNs);
  ByteReader in(bytes, length);
  // Stopping at 168 entries, whatever the last-track byte says, keeps the table reads inside the
  // header checked above: 0x10 + 4 * 168 is 0x2b0.
  for (int t = firstTrack; t <= lastTrack && t < kTableEntries; ++t) {
    const std::size_t at =
        static_cast<std::uint32_t>(d88::readLe32(bytes + kTableOffset + 4 * t));
    if (at == 0) continue;
    // With heads 0, entry 5 is cylinder 2 head 1; with heads 2, it is cylinder 5 head 1.
    const int cylinder = heads == 0 ? t / 2 : t;
    const int head = heads == 0 ? t % 2 : heads - 1;
    if (cylinder >= kMaxCylinders) {
      reader.bound("the SCP image's cylinders past " +
                   std::to_string(kMaxCylinders - 1) + " are left out");
      continue;
    }
    // The order matters: memcmp runs only once the bytes are known to be there, and room for
    // `used` entries lets the loop below read them unchecked.
    if (!in.seek(at) ||
        in.remaining() < kTrackHeaderSize + kRevolutionEntrySize * used ||
        std::memcmp(bytes + at, "TRK", 3) != 0) {
      reader.bound("some SCP track headers are not where the table says");
      continue;
    }
    std::vector<std::uint32_t> flux;
    std::vector<std::size_t> starts;
    for (std::size_t rev = 0; rev < used; ++rev) {
      in.seek(at + kTrackHeaderSize + kRevolutionEntrySize * rev);
      std::uint32_t indexTime = 0, count = 0, offset = 0;
      in.le32(indexTime);
      in.le32(count);
      in.le32(offset);
      // Testing the offset first keeps the second subtraction from wrapping, and halving the room
      // avoids doubling a large count. With length 1000, at 700 and offset 100, 200 bytes remain,
      // so a count up to 100 passes. Revolutions already unpacked are kept.
      if (offset > length - at || count > (length - at - offset) / 2) {
        reader.bound("some SCP revolutions lie past the file's end");
        break;
      }
      if (count > kMaxFluxPerTrack - flux.size()) {
        reader.bound("a track's flux holds more than " +
                     std::to_string(kMaxFluxPerTrack) +
                     " transitions, and only those are read");
        count = static_cast<std::uint32_t>(kMaxFluxPerTrack - flux.size());
      }
      starts.push_back(flux.size());
      const std::uint8_t* p = bytes + at + offset;
      std::uint32_t carry = 0;
      for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t v = (std::uint32_t{p[2 * k]} << 8) | p[2 * k + 1];
        if (v == 0) {
          // A long gap; past 2^31 ticks it is as long as it matters.
          if (carry < 0x80000000u) carry += 0x10000;
          continue;
        }
        // Zeros before a value add up: 0, 0, 16 gives 2 * 65536 + 16 = 131088. The carry stops at
        // 0x80000000, so adding a 16-bit value cannot overflow.
        flux.push_back(carry + v);
        carry = 0;
      }
      if (flux.size() >= kMaxFluxPerTrack) break;
    }
    reader.addFlux(cylinder, head, flux, starts, rates);
  }
  return reader.finish();
}

}  // namespace formats
