// SPDX-License-Identifier: MIT
#include "tests/damaged_images.h"

#include <climits>

#include "d88/byte_order.h"
#include "tests/sample_disks.h"

namespace d88test {

namespace {

// Where things stand in the plain program disk: the header, then track 4
// and track 8, each 16 records of 16 + 256 bytes.
constexpr std::size_t kRecord = 16 + 256;
constexpr std::size_t kTrack4 = 0x2b0;
// 688 + 16 * 272 = 5040.
constexpr std::size_t kTrack8 = kTrack4 + 16 * kRecord;

// Record header of sector R`r` of track 8.
constexpr std::size_t track8Record(int r) {
  // R counts from 1, so R2 starts at 5040 + 272 = 5312.
  return kTrack8 + static_cast<std::size_t>(r - 1) * kRecord;
}

// The rows that patch single bytes start from this disk, because the positions above hold only for
// its layout.
Bytes plainProgramDisk() {
  D88Builder b;
  addProgramDisk(b);
  return b.build();
}

// Makes track 8 the records laid out as track 9.
Bytes pointTrack8AtTrack9(Bytes file) {
  // Copies table entry 9 over entry 8. The table is addressed from the start of the file, so this
  // works on the first image only. The old records of track 8 stay in the file, but entry 8 no
  // longer leads to them.
  putLe32(file, 0x20 + 4 * 8, d88::readLe32(file.data() + 0x20 + 4 * 9));
  return file;
}

}  // namespace

std::vector<DamagedImage> damagedImages() {
  std::vector<DamagedImage> rows;
  // Rows added here stay predictable, so the test compares their output with the two numbers
  // given; a driverLength of -1 means no DRIVER is expected.
  auto add = [&rows](std::string name, std::string breaks, Bytes file,
                     int announcements, int driverLength) {
    DamagedImage row;
    row.name = std::move(name);
    row.breaks = std::move(breaks);
    row.file = std::move(file);
    row.announcements = announcements;
    row.driverLength = driverLength;
    rows.push_back(std::move(row));
  };
  {
    D88Builder b;
    addProgramDisk(b);
    // The huge size field keeps offset 1000000 inside the size the header claims, while the file
    // itself has only 9392 bytes.
    b.trackOffset(8, 1000000).sizeField(INT32_MAX);
    add("track-past-end", "a track offset past the end of the file", b.build(),
        1, -1);
  }
  {
    D88Builder b;
    addProgramDisk(b);
    b.trackOffset(8, -100);
    add("track-negative", "a negative track offset: a seek before the file",
        b.build(), 1, -1);
  }
  {
    D88Builder b;
    addProgramDisk(b);
    b.trackOffset(8, INT32_MIN);
    add("track-most-negative", "the most negative track offset", b.build(), 1,
        -1);
  }
  {
    // Behind a first image, base + offset passes 2^31 - 1.
    D88Builder b;
    // This image has no tracks and is just a header, so the program disk's base is 688, and 688 +
    // INT32_MAX no longer fits in 32 signed bits.
    b.image("FIRST");
    addProgramDisk(b);
    b.trackOffset(8, INT32_MAX).sizeField(INT32_MAX);
    add("track-overflows", "base + track offset beyond 32 bits", b.build(), 1,
        -1);
  }
  {
    D88Builder b;
    addProgramDisk(b);
    // All 16 sectors are still expected: 16 * 256 = 4096.
    b.sizeField(-1);
    add("size-negative",
        "a negative image size: taken as the end of the last track, so the "
        "disk is read whole",
        b.build(), 1, 4096);
  }
  {
    D88Builder b;
    addProgramDisk(b);
    b.sizeField(INT32_MIN);
    add("size-most-negative",
        "the most negative image size: taken as the end of the last track",
        b.build(), 1, 4096);
  }
  {
    D88Builder b;
    addProgramDisk(b);
    // Track 4 is redirected as well as track 8, and here not even the announcement is expected.
    b.trackOffset(4, 0x20).trackOffset(8, 0x10);
    add("track-in-header", "tracks pointing into the header itself", b.build(),
        0, -1);
  }
  {
    Bytes file = plainProgramDisk();
    // Cuts into the data of R16, leaving 156 of its 256 bytes. Only the 15 whole sectors are
    // expected, and the size field still gives the old length.
    file.resize(file.size() - 100);
    add("sector-past-end", "the last sector's data running past the end", file,
        1, 15 * 256);
  }
  {
    Bytes file = plainProgramDisk();
    // R2's own 256 bytes are intact, so R1 and R2 are expected; the false length steps over R3 and
    // everything after it.
    putLe16(file, track8Record(2) + 0x0e, 65535);
    add("data-length-65535", "a data length of 65535 hiding the next records",
        file, 1, 2 * 256);
  }
  {
    Bytes file = plainProgramDisk();
    // Only the field changes: 256 bytes still follow the record header. The expected output ends
    // before R5, at 4 * 256 = 1024 bytes.
    putLe16(file, track8Record(5) + 0x0e, 100);
    add("data-length-short", "a sector shorter than its size code says", file,
        1, 4 * 256);
  }
  {
    Bytes file = plainProgramDisk();
    putLe16(file, track8Record(1) + 0x04, 0);
    add("count-zero", "a record count of 0 in a track's first record", file, 1,
        -1);
  }
  {
    D88Builder b;
    addProgramDisk(b);
    b.track(9);  // laid out where track 8 would be, but never asked for
    // Without data each record is a bare 16-byte header, 48000 bytes in all, and every one has R
    // 99.
    for (int i = 0; i < 3000; ++i) {
      Sector s;
      s.id = {4, 0, 99, 1};
      s.count = 65535;
      b.sector(s);
    }
    // Track 8 points at the 3000 empty records that each claim 65535.
    const Bytes file = pointTrack8AtTrack9(b.build());
    add("count-65535", "a record count of 65535 with tiny records", file, 1,
        -1);
  }
  {
    D88Builder b;
    addProgramDisk(b);
    b.track(9);
    for (int r = 1; r <= 16; ++r) {
      // C, H, R and the data are those of a normal track 8; the size code alone differs.
      b.sector({4, 0, static_cast<std::uint8_t>(r), 255}, sectorData(8, r));
    }
    Sector huge;
    huge.id = {4, 0, 17, 255};
    // No data is added, so the file ends right after this record header while its length field
    // claims 65535 more bytes.
    huge.dataLength = 65535;
    b.sector(huge);
    const Bytes file = pointTrack8AtTrack9(b.build());
    add("size-code-255", "sectors of size code 255 where 1 is asked for", file,
        1, -1);
  }
  {
    D88Builder b;
    addProgramDisk(b);
    b.sizeField(0);
    add("size-zero",
        "an image size of 0: taken as the end of the last track, so the disk "
        "is one image, read whole",
        b.build(), 1, 4096);
  }
  {
    D88Builder b;
    addProgramDisk(b);
    b.sizeField(1);
    // Filled in by hand because add() cannot clear predictable. The test then checks only the exit
    // status and that both runs agree, so the two expected numbers keep their defaults.
    DamagedImage row;
    row.name = "size-one";
    row.breaks = "images one byte apart, reading headers out of step";
    row.file = b.build();
    row.predictable = false;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace d88test
