// SPDX-License-Identifier: MIT
#include "formats/hfe.h"

#include <cstring>

#include "formats/flux.h"

namespace formats {

namespace {

// Turns an HFE image into D88 images by way of bit cells. The loader checks the header and track
// list, then walks the cylinders; for each side it picks that side's bytes out of the interleaved
// blocks, carries out any version 3 opcodes and hands the cells to one TrackReader, which gathers
// them until finish(). A bad header refuses the whole file, while a track beyond the end only sets
// a shared flag, reported once after the loop.
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kBlockSize = 512;
constexpr std::size_t kSideBlock = 256;
constexpr std::uint8_t kEncodingIsoFm = 2;
constexpr std::uint8_t kEncodingFm = 3;
constexpr std::uint8_t kOpNop = 0xf0;
constexpr std::uint8_t kOpIndex = 0xf1;
constexpr std::uint8_t kOpBitRate = 0xf2;
constexpr std::uint8_t kOpSkipBits = 0xf3;
constexpr std::uint8_t kOpRandom = 0xf4;

// Lowest bit first: 0xe8 from cell 3 gives 1, 0, 1, 1, 1.
void pushByte(BitStream& bits, std::uint8_t byte, int firstCell) {
  for (int cell = firstCell; cell < 8; ++cell) bits.push((byte >> cell) & 1);
}

// The cells of one side of a track, the opcodes of version 3 carried out;
// `cut` is set when the track runs past the `available` bytes.
BitStream sideCells(const std::uint8_t* data, std::size_t available,
                    std::size_t sideBytes, int side, bool version3, bool& cut) {
  BitStream bits;
  bits.reserve(8 * sideBytes);
  std::uint32_t weak = 0x2545f491;  // the same weak cells on every read
  int skip = 0;
  // Maps a side's byte index to its place in the track: byte 300 is at 512 + 44 = 556 for side 0
  // and at 812 for side 1.
  const auto at = [&](std::size_t k) {
    return k / kSideBlock * kBlockSize + side * kSideBlock + k % kSideBlock;
  };
  for (std::size_t k = 0; k < sideBytes; ++k) {
    // Offsets only grow with k, so nothing later can be present either; the cells gathered so far
    // are kept.
    if (at(k) >= available) {
      cut = true;
      break;
    }
    const std::uint8_t byte = data[at(k)];
    if (version3 && byte >= kOpNop && byte <= kOpRandom) {
      if (byte == kOpNop || byte == kOpIndex) {
        continue;  // no cells: the track's index is where it starts anyway
      }
      if (byte == kOpBitRate) {
        ++k;  // the rate's byte: the loop follows any rate by itself
      } else if (byte == kOpSkipBits) {
        ++k;
        if (k < sideBytes && at(k) < available) skip = data[at(k)] & 7;
      } else if (byte == kOpRandom) {
        weak = weak * 1103515245u + 12345u;
        pushByte(bits, static_cast<std::uint8_t>(weak >> 16), 0);
      }
      continue;
    }
    pushByte(bits, byte, skip);
    // A skip count lasts for one data byte.
    skip = 0;
  }
  return bits;
}

}  // namespace

LoadedDisk loadHfe(const std::uint8_t* bytes, std::size_t length) {
  LoadedDisk loaded;
  // Must come first: the signature and field reads below do not check the length.
  if (length < kHeaderSize) {
    loaded.refusal = "the file ends inside the HFE header";
    return loaded;
  }
  const bool version3 = std::memcmp(bytes, "HXCHFEV3", 8) == 0;
  if (!version3 && std::memcmp(bytes, "HXCPICFE", 8) != 0) {
    loaded.refusal = "the file does not start with an HFE signature";
    return loaded;
  }
  const int cylinders = bytes[0x09];
  const int sides = bytes[0x0a];
  const std::uint8_t encoding = bytes[0x0b];
  const int kbps = d88::readLe16(bytes + 0x0c);
  const std::size_t listAt =
      std::size_t{d88::readLe16(bytes + 0x12)} * kBlockSize;
  if (sides < 1 || sides > 2) {
    loaded.refusal =
        "the HFE header gives " + std::to_string(sides) + " sides, not 1 or 2";
    return loaded;
  }
  // Testing listAt against length first keeps the subtraction from wrapping. With the list at 512,
  // 80 cylinders need 320 bytes, so a file of at least 832.
  if (listAt < kHeaderSize || listAt > length ||
      (length - listAt) / 4 < static_cast<std::size_t>(cylinders)) {
    loaded.refusal = "the HFE track list lies outside the file";
    return loaded;
  }
  TrackReader reader(version3 ? "HFE image (version 3)" : "HFE image");
  // Any other encoding byte, even an unknown one, is taken as MFM.
  const Encoding first = encoding == kEncodingIsoFm || encoding == kEncodingFm
                             ? Encoding::kFm
                             : Encoding::kMfm;
  bool cut = false;
  for (int c = 0; c < cylinders; ++c) {
    if (c >= kMaxCylinders) {
      reader.bound("the HFE image's cylinders past " +
                   std::to_string(kMaxCylinders - 1) + " are left out");
      break;
    }
    const std::uint8_t* entry = bytes + listAt + 4 * c;
    const std::size_t at = std::size_t{d88::readLe16(entry)} * kBlockSize;
    const std::size_t trackBytes = d88::readLe16(entry + 2);
    if (trackBytes == 0) continue;  // a track never written
    if (at < kHeaderSize || at >= length) {
      cut = true;
      continue;
    }
    for (int side = 0; side < sides; ++side) {
      // The listed length covers both sides, so each gets half, even in a one-sided image.
      const BitStream bits = sideCells(bytes + at, length - at, trackBytes / 2,
                                       side, version3, cut);
      if (bits.size() == 0) continue;
      reader.addBits(c, side, bits, first, kbps, kbps >= 400);
    }
  }
  if (cut) reader.bound("some tracks of the HFE image lie past the file's end");
  return reader.finish(bytes[0x14] == 0);
}

}  // namespace formats
