// SPDX-License-Identifier: MIT
#include "info/info.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "extract/file_lists.h"
#include "extract/recognition.h"

namespace info {

namespace {

using d88::D88Reader;
using d88::SectorPosition;

constexpr char kUsage[] = "usage: d88info [--sectors] FILE\n";

std::string printf32(const char* format, std::int32_t a) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<int>(a));
  return text;
}

// Bytes as stored, but control bytes as \xNN so that they cannot move the
// terminal around.
std::string shownName(const char* name) {
  std::string out;
  for (const char* p = name; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte == 0x7f) {
      out += printf32("\\x%02x", byte);
    } else {
      out += *p;
    }
  }
  return out;
}

// Only printable ASCII; anything else is a dot.
std::string printable(const std::uint8_t* bytes, std::int32_t length) {
  std::string out;
  for (std::int32_t i = 0; i < length; ++i) {
    out +=
        bytes[i] >= 0x20 && bytes[i] < 0x7f ? static_cast<char>(bytes[i]) : '.';
  }
  return out;
}

std::string mediaName(std::int32_t type) {
  switch (type) {
    case 0x00:
      return "0x00 (2D)";
    case 0x10:
      return "0x10 (2DD)";
    case 0x20:
      return "0x20 (2HD)";
    default:
      return printf32("0x%02x", type);
  }
}

std::string sectorName(const SectorPosition& at) {
  return "C" + std::to_string(at.c) + " H" + std::to_string(at.h) + " R" +
         std::to_string(at.r) + " (track " + std::to_string(at.track) + ")";
}

// Why the sector at `at` ended a run of size code `n`: missing, or short.
std::string whyMissing(D88Reader& reader, const SectorPosition& at,
                       std::int32_t n) {
  std::uint8_t sector[256];
  const std::int32_t got =
      reader.readSector(at.track, at.c, at.h, at.r, n, sector, sizeof sector);
  if (got == 0) return "sector " + sectorName(at) + " missing";
  return "sector " + sectorName(at) + " holds only " + std::to_string(got) +
         " bytes";
}

void printProbe(const extract::Signature& sig,
                const extract::SignatureProbe& probe) {
  const SectorPosition at = {sig.track, sig.c, sig.h, sig.r};
  std::printf("    %-13s %s", (std::string(sig.disk) + ":").c_str(),
              sectorName(at).c_str());
  if (probe.got == 0) {
    std::printf(" missing\n");
    return;
  }
  std::printf(" holds \"%s\"", printable(probe.seen, probe.seenLength).c_str());
  if (probe.seenLength < sig.length) {
    std::printf(" (the sector ends after %d bytes)",
                static_cast<int>(probe.got));
  }
  std::printf(" at byte %d, not \"%s\"\n", static_cast<int>(sig.offset),
              sig.text);
}

// What cutting `cut` would give, read the way d88extract reads it.
void printCut(D88Reader& reader, const extract::FileCut& cut) {
  const std::int32_t runLength = cut.skip + cut.length;
  std::vector<std::uint8_t> run(static_cast<std::size_t>(runLength));
  const std::int32_t got = reader.readSectors(cut.track, cut.c, cut.h, cut.r,
                                              cut.n, run.data(), runLength);
  std::printf("    %-7s %5d bytes", cut.name, static_cast<int>(cut.length));
  const std::int32_t kept = got > cut.skip ? got - cut.skip : 0;
  if (got < runLength) {
    // Runs break off at a whole sector: the one after `got` bytes.
    SectorPosition at = {cut.track, cut.c, cut.h, cut.r};
    const std::int64_t sectorSize = std::int64_t{128} << cut.n;
    for (std::int64_t done = 0; done + sectorSize <= got; done += sectorSize) {
      at = reader.nextSector(at);
    }
    const std::string why = whyMissing(reader, at, cut.n);
    if (got == 0) {
      std::printf("  not cut: %s", why.c_str());
    } else {
      std::printf("  short, %d bytes: %s", static_cast<int>(kept), why.c_str());
    }
  }
  std::printf("\n");
}

// Records of one C, H and N in a row form a group; within it, rising runs of
// R are written as ranges: "R1-R16 N1", or "R1 R9 R2 R10 N1" interleaved.
struct IdGroup {
  std::uint8_t c, h, n;
  std::vector<std::pair<int, int>> ranges;
};

void printTrackIds(D88Reader& reader, std::int32_t track,
                   std::vector<std::uint8_t>& ids) {
  const std::int32_t listed = reader.listSectorIds(
      track, ids.data(), static_cast<std::int32_t>(ids.size()));
  std::vector<IdGroup> groups;
  for (std::int32_t i = 0; i < listed; i += 4) {
    const std::uint8_t* id = &ids[static_cast<std::size_t>(i)];
    if (groups.empty() || groups.back().c != id[0] ||
        groups.back().h != id[1] || groups.back().n != id[3]) {
      groups.push_back(IdGroup{id[0], id[1], id[3], {}});
    }
    auto& ranges = groups.back().ranges;
    if (!ranges.empty() && ranges.back().second + 1 == id[2]) {
      ranges.back().second = id[2];
    } else {
      ranges.emplace_back(id[2], id[2]);
    }
  }
  std::printf("    track %3d", static_cast<int>(track));
  if (groups.empty()) {
    std::printf(": no records\n");
    return;
  }
  std::printf(" (C%d H%d):", groups[0].c, groups[0].h);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const IdGroup& group = groups[g];
    std::printf("%s", g == 0 ? "" : ",");
    // A group off the track's first cylinder or head says so.
    if (group.c != groups[0].c || group.h != groups[0].h) {
      std::printf(" C%d H%d", group.c, group.h);
    }
    for (const auto& [first, last] : group.ranges) {
      if (first == last) {
        std::printf(" R%d", first);
      } else {
        std::printf(" R%d-R%d", first, last);
      }
    }
    std::printf(" N%d", group.n);
  }
  std::printf("\n");
}

void printImage(D88Reader& reader, std::int32_t index, bool listSectors) {
  std::printf("image %d at offset %d", static_cast<int>(index),
              static_cast<int>(reader.imageOffset(index)));
  if (!reader.selectImage(index)) {
    std::printf(": its header cannot be read\n");
    return;
  }
  reader.setSectorRange(1, 16);
  std::printf(", size %d\n", static_cast<int>(reader.diskSize()));
  std::printf("  name:   \"%s\"\n", shownName(reader.diskName()).c_str());
  std::printf("  media:  %s\n", mediaName(reader.mediaType()).c_str());
  std::int32_t present = 0;
  std::int32_t usable = 0;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    present += reader.trackOffset(t) != 0 ? 1 : 0;
    usable += reader.trackUsable(t) ? 1 : 0;
  }
  std::printf("  tracks: %d present, %d usable\n", static_cast<int>(present),
              static_cast<int>(usable));

  std::uint8_t sector[extract::kSignatureSectorSize];
  const extract::Recognition seen = extract::recogniseDisk(reader, sector);
  switch (seen.kind) {
    case extract::DiskKind::kProgram:
      std::printf("  d88extract: program disk, cuts\n");
      break;
    case extract::DiskKind::kData:
      std::printf("  d88extract: data disk, cuts\n");
      break;
    case extract::DiskKind::kNone:
      std::printf("  d88extract: not recognised\n");
      printProbe(extract::kProgramSignature, seen.program);
      printProbe(extract::kDataSignature, seen.data);
      break;
  }
  for (const extract::FileCut& cut : extract::cutList(seen.kind)) {
    printCut(reader, cut);
  }

  if (!listSectors) return;
  std::printf("  sectors:\n");
  // Enough for the most records a track can claim.
  std::vector<std::uint8_t> ids(4 * 65536);
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    if (reader.trackUsable(t)) printTrackIds(reader, t, ids);
  }
}

}  // namespace

int infoMain(int argc, char** argv) {
  bool listSectors = false;
  const char* path = nullptr;
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (std::strcmp(argv[i], "--sectors") == 0 && !listSectors) {
      listSectors = true;
    } else if (path == nullptr && argv[i][0] != '-') {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (path == nullptr) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  D88Reader reader;
  if (!reader.open(path)) {
    std::fprintf(stderr, "d88info: cannot open %s: %s\n", path,
                 std::strerror(errno));
    return 1;
  }
  const std::int32_t count = reader.imageCount();
  std::printf("%s: %d image%s\n", path, static_cast<int>(count),
              count == 1 ? "" : "s");
  for (std::int32_t i = 0; i < count; ++i) printImage(reader, i, listSectors);
  return 0;
}

}  // namespace info
