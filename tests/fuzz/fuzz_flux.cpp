// SPDX-License-Identifier: MIT
// Fuzz target for the bitstream and flux formats: an input that starts with
// an HFE, MFI or SCP signature goes through its loader, whose disk must then
// be a D88 image the reader reads, of records no larger than a sector can
// be; any other input is taken as a track's cells for the MFM and FM
// decoder, and as flux times for the phase-locked loop, whose results must
// stay within what they were asked for.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d88/d88_reader.h"
#include "formats/flux.h"
#include "formats/hfe.h"
#include "formats/mfi.h"
#include "formats/mfm.h"
#include "formats/scp.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool startsWith(const std::uint8_t* data, std::size_t size, const char* s) {
  const std::size_t n = std::strlen(s);
  return size >= n && std::memcmp(data, s, n) == 0;
}

void checkLoaded(const formats::LoadedDisk& loaded) {
  check(loaded.refusal.empty() != loaded.disks.empty());
  // A note for each track that did not read all good, at most 164, and a
  // few more for the whole disk and the bounds.
  check(loaded.notes.size() <= 180);
  if (loaded.disks.empty()) return;
  check(loaded.disks.size() == 1);
  for (const formats::Track& t : loaded.disks[0].tracks) {
    check(t.index >= 0 && t.index < d88::kTrackCount);
    check(t.sectors.size() <= formats::kMaxDecodedSectors);
    for (const formats::Sector& s : t.sectors) {
      const std::size_t size = std::size_t{128}
                               << (s.n < formats::kMaxSizeCode
                                       ? s.n
                                       : formats::kMaxSizeCode);
      check(s.data.empty() || s.data.size() == size);
      check(s.data.empty() == (s.status == d88::kStatusIdCrcError ||
                               s.status == d88::kStatusNoDataMark));
    }
  }
  std::string why;
  std::vector<std::uint8_t> file = formats::d88File(loaded, why);
  check(!file.empty());
  d88::D88Reader reader;
  reader.openMemory(std::move(file), d88::FileIdentity{});
  check(reader.imageCount() == 1);
}

void checkDecoded(const formats::BitStream& bits, std::size_t begin,
                  std::size_t end, formats::Encoding encoding) {
  const std::vector<formats::DecodedSector> sectors =
      formats::decodeTrack(bits, begin, end, encoding);
  check(sectors.size() <= formats::kMaxDecodedSectors);
  std::size_t last = begin;
  for (const formats::DecodedSector& s : sectors) {
    check(s.position >= last && s.position < end && s.end > s.position);
    last = s.position + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (startsWith(data, size, "HXCPICFE") ||
      startsWith(data, size, "HXCHFEV3")) {
    checkLoaded(formats::loadHfe(data, size));
    return 0;
  }
  if (startsWith(data, size, "MESSFLOPPYIMAGE") ||
      startsWith(data, size, "MAMEFLOPPYIMAGE")) {
    checkLoaded(formats::loadMfi(data, size));
    return 0;
  }
  if (startsWith(data, size, "SCP")) {
    checkLoaded(formats::loadScp(data, size));
    return 0;
  }
  // Anything else, its first 8 KiB (the decoder's and the loop's work
  // grows with the input, and this is many tracks' worth of marks): cells,
  // and flux times.
  const std::size_t used = size < 8192 ? size : 8192;
  formats::BitStream bits;
  for (std::size_t i = 0; i < used; ++i) bits.pushEight(data[i]);
  const std::size_t cells = bits.size();
  const std::size_t begin = used > 0 ? data[0] : 0;
  const std::size_t end = cells / 2 + (used > 1 ? data[1] : 0);
  checkDecoded(bits, 0, cells, formats::Encoding::kMfm);
  checkDecoded(bits, 0, cells, formats::Encoding::kFm);
  if (begin < end && end <= cells) {
    checkDecoded(bits, begin, end, formats::Encoding::kMfm);
  }
  std::vector<std::uint32_t> flux;
  for (std::size_t i = 0; i + 1 < used; i += 2) {
    flux.push_back((std::uint32_t{data[i]} << 8) | data[i + 1]);
  }
  const std::size_t maxCells = 1 + (used > 2 ? data[2] : 0) * 1024;
  const std::vector<std::size_t> starts = {0, flux.size() / 3, flux.size() / 2};
  formats::BitStream out;
  std::vector<std::size_t> cellStarts;
  formats::fluxToBits(flux.data(), flux.size(), 40 + (used > 3 ? data[3] : 0),
                      maxCells, out, starts, cellStarts);
  check(out.size() <= maxCells);
  check(cellStarts.size() == starts.size());
  for (std::size_t k = 0; k + 1 < cellStarts.size(); ++k) {
    check(cellStarts[k] <= cellStarts[k + 1] &&
          cellStarts[k + 1] <= out.size());
  }
  checkDecoded(out, 0, out.size(), formats::Encoding::kMfm);
  return 0;
}
