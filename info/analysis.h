// SPDX-License-Identifier: MIT
// d88info's one analysis of a D88 file: everything the views show, as plain
// data. The views (text and JSON) only format it; they read no file and
// decide nothing.
#ifndef D88_INFO_ANALYSIS_H
#define D88_INFO_ANALYSIS_H

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "disks/explain.h"
#include "disks/recognition.h"
#include "info/names.h"

namespace info {

/// Something about an image that other D88 readers trip over, or that a
/// user should know: a stable identifier, a plain sentence, and its place.
struct Finding {
  std::string id;
  std::string text;
  std::int32_t track = -1;   // -1: about the image as a whole
  std::int32_t record = -1;  // the first record it concerns, -1: none
  std::int32_t records = 0;  // how many records of the track it concerns
};

/// Why a sector could not be read whole, or "" (kind) when it could.
using Reason = disks::Reason;

/// What stands where a recognition text should.
struct Probe {
  const disks::Signature* signature = nullptr;
  bool probed = false;
  bool matched = false;
  std::int32_t got = 0;  // bytes the sector gave
  std::string seen;      // the bytes at the text's place, as many as there are
  Reason reason;         // why the sector is missing or short
};

/// What d88extract would write for one file of a recognised disk.
struct Cut {
  std::string name;
  std::int32_t length = 0;  // the full length
  std::int32_t kept = 0;    // bytes it would write
  bool cut = false;         // false: no file at all
  std::uint32_t crc32 = 0;  // of the `kept` bytes
  Reason reason;            // why it is short or not cut
};

/// A usable track's records, for --sectors.
struct TrackIds {
  std::int32_t track = 0;
  std::int32_t records = 0;
  std::string ids;  // "(C0 H0): R1-R16 N1", or ": no records"
};

struct Image {
  std::int32_t index = 0;
  std::int32_t offset = 0;
  bool headerRead = false;
  std::string nameBytes;  // up to the first NUL
  ShownName name;
  std::int32_t mediaType = 0;
  std::string mediaName;  // "2D" ... or "" for an unknown type
  bool writeProtected = false;
  std::int32_t writeProtect = 0;  // the byte itself
  std::int32_t sizeField = 0;
  std::int64_t fileHolds = -1;  // bytes of the file from the image's start
  std::int32_t tracksPresent = 0;
  std::int32_t tracksUsable = 0;
  std::uint32_t dataCrc32 = 0;  // all sector data, track and record order
  std::int64_t dataBytes = 0;
  std::vector<Finding> findings;
  disks::DiskKind kind = disks::DiskKind::kNone;
  Probe program, data;
  std::vector<Cut> cuts;
  std::vector<TrackIds> sectors;  // with --sectors only
};

struct FileReport {
  std::string path;
  bool opened = false;
  int openError = 0;  // errno when it did not open
  std::int64_t size = -1;
  std::vector<Image> images;
  int ioError = 0;  // the first read error, 0 when none
};

/// Reads the file at `path` through the extractor's reader and recognition.
FileReport analyse(const std::string& path, bool listSectors);

}  // namespace info

#endif  // D88_INFO_ANALYSIS_H
