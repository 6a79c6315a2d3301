// SPDX-License-Identifier: MIT
// Fuzz target for D88Reader: the input is a D88 file; the calls made on it
// (lookups, runs, ID and record listings, record data), with their track
// indices, sector IDs, size codes and lengths, are drawn from the input's
// last bytes. Every result must stay within what was asked
// for, and every buffer ends exactly where the call is told it does, so that
// AddressSanitizer sees any write past it.
#include <cstdint>
#include <cstdlib>

#include "d88/d88_reader.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr std::int32_t kMaxLength = 0x50000;  // the extractor's buffer
constexpr std::int32_t kMaxIds = 64;
constexpr std::int32_t kMaxRecords = 512;

// Buffers are the tails of these arrays, so that one byte too many lands in
// the sanitizer's red zone after the array.
std::uint8_t bufferSpace[kMaxLength];
std::uint8_t idSpace[4 * kMaxIds];
d88::RecordInfo recordSpace[kMaxRecords];

std::uint8_t* tail(std::uint8_t* space, std::int32_t spaceLength,
                   std::int32_t length) {
  return space + spaceLength - (length > 0 ? length : 0);
}

void check(bool condition) {
  if (!condition) std::abort();
}

// Mostly a track index near the valid range, sometimes any int32.
std::int32_t drawTrack(d88fuzz::ParamSource& p) {
  const std::uint8_t pick = p.byte();
  if (pick < 240) return static_cast<std::int32_t>(p.byte() % 168) - 2;
  return p.i32();
}

std::int32_t drawLength(d88fuzz::ParamSource& p) {
  const std::uint8_t pick = p.byte();
  if (pick < 200) return p.u16() % 4097;
  if (pick < 250) return p.i32() % (kMaxLength + 1);  // negative now and then
  return kMaxLength;
}

// A sector ID: one the track really lists, or bytes from the input, or any
// int32 for one of its parts.
void drawId(d88fuzz::ParamSource& p, const std::uint8_t* ids,
            std::int32_t idCount, std::int32_t id[4]) {
  const std::uint8_t pick = p.byte();
  if (idCount > 0 && pick < 160) {
    const std::int32_t entry = p.byte() % idCount;
    for (int i = 0; i < 4; ++i) id[i] = ids[4 * entry + i];
  } else {
    for (int i = 0; i < 4; ++i) id[i] = p.byte();
  }
  if (pick >= 240) id[p.byte() % 4] = p.i32();
}

void exercise(d88::D88Reader& reader, d88fuzz::ParamSource& p) {
  std::int32_t first = 1;
  std::int32_t last = 16;
  if (p.byte() >= 200) {
    first = p.i32();
    last = p.i32();
  }
  reader.setSectorRange(first, last);
  for (int call = 0; call < 8; ++call) {
    const std::int32_t track = drawTrack(p);
    const std::int32_t idLength = 4 * (1 + p.byte() % kMaxIds);
    std::uint8_t* ids = tail(idSpace, sizeof idSpace, idLength);
    const std::int32_t listed = reader.listSectorIds(track, ids, idLength);
    check(listed >= 0 && listed % 4 == 0 && listed <= idLength);

    std::int32_t id[4];
    drawId(p, ids, listed / 4, id);
    const std::int32_t length = drawLength(p);
    std::uint8_t* buffer = tail(bufferSpace, kMaxLength, length);
    switch (p.byte() % 5) {
      case 0: {
        const std::int32_t got = reader.readSector(track, id[0], id[1], id[2],
                                                   id[3], buffer, length);
        check(got >= 0 && got <= (length > 0 ? length : 0) && got <= 65535);
        // The reader's explanation agrees with what the read gave.
        if (length > 0) {
          const d88::SectorLookup look =
              reader.lookUpSector(track, id[0], id[1], id[2], id[3], length);
          check(look.available == got);
          check(look.status != d88::LookupStatus::kFound || got == length);
          check(got == 0 || look.recordIndex >= 0);
        }
        break;
      }
      case 1: {
        d88::RunStop stop;
        const std::int32_t got = reader.readRun(track, id[0], id[1], id[2],
                                                id[3], buffer, length, &stop);
        check(got >= 0 && got <= (length > 0 ? length : 0));
        check(reader.readSectors(track, id[0], id[1], id[2], id[3], buffer,
                                 length) == got);
        // A run wants nothing more only when it is whole; where it stopped,
        // its walk's lookup is what a lookup on its own says.
        check((stop.wanted == 0) == (got == (length > 0 ? length : 0)));
        if (stop.wanted > 0) {
          const d88::SectorLookup look =
              reader.lookUpSector(stop.at.track, stop.at.c, stop.at.h,
                                  stop.at.r, id[3], stop.wanted);
          check(look.status == stop.lookup.status &&
                look.recordIndex == stop.lookup.recordIndex &&
                look.walkEndIndex == stop.lookup.walkEndIndex &&
                look.recordsWalked == stop.lookup.recordsWalked &&
                look.available == stop.lookup.available &&
                look.record.position == stop.lookup.record.position);
          check(stop.lookup.status != d88::LookupStatus::kFound);
        }
        break;
      }
      case 2: {
        const std::int32_t got = reader.listSectorIds(track, buffer, length);
        check(got >= 0 && got % 4 == 0 && got <= (length > 0 ? length : 0));
        break;
      }
      default: {
        // The record listings, and the data of what they list.
        const std::int32_t capacity = 1 + p.byte() % kMaxRecords;
        d88::RecordInfo* records = recordSpace + (kMaxRecords - capacity);
        const std::int64_t end =
            reader.trackPosition(track) + (p.u16() << (p.byte() % 8));
        const std::int32_t count =
            p.byte() % 2 == 0
                ? reader.listRecords(track, records, capacity)
                : reader.listLaidOut(track, end, records, capacity);
        check(count >= 0 && count <= capacity);
        check(count == 0 || reader.trackUsable(track));
        for (std::int32_t i = 0; i < count && i < 4; ++i) {
          const std::int32_t got =
              reader.readRecordData(records[i], buffer, length);
          check(got >= 0 && got <= records[i].dataLength &&
                got <= (length > 0 ? length : 0));
        }
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static d88::D88Reader reader;  // reused, as the tool's one reader is
  const std::string& path = d88fuzz::writeInputFile(data, size);
  check(reader.open(path.c_str()));
  const std::int32_t count = reader.imageCount();
  check(count >= 0 && count <= d88::kMaxImages);
  d88fuzz::ParamSource p(data, size);
  for (std::int32_t image = -1; image <= count; ++image) {
    const bool selected = reader.selectImage(image);
    check(selected == (image >= 0 && image < count));
    check(selected || reader.currentImage() == -1);
    exercise(reader, p);
  }
  return 0;
}
