// SPDX-License-Identifier: MIT
#include "disks/explain.h"

#include <cstdio>
#include <cstring>

namespace disks {

namespace {

using d88::LookupStatus;

// Turns the outcome of a sector lookup into a stable identifier and a sentence. explainSector
// makes a new lookup through the reader, while explainCut uses the one stored in the cut's stop;
// both hand it to explainLookup. That takes the identifier from reasonKind and the words from
// sentence, and leaves both empty for kFound. A new status needs a case in both switches, or its
// reason comes out empty.
std::string number(long long value) { return std::to_string(value); }

std::string records(long long count) {
  // Only 1 takes the singular, so zero reads "0 records".
  return number(count) + (count == 1 ? " record" : " records");
}

// The sentence for a lookup that did not give all that was wanted.
std::string sentence(const d88::SectorPosition& at,
                     const d88::SectorLookup& look) {
  const std::string sector = "sector " + sectorName(at);
  // There is no default case, so a compiler can warn when a status is not handled.
  switch (look.status) {
    case LookupStatus::kFound:
      return "";
    case LookupStatus::kNoImage:
      return sector + " is missing: no image is selected";
    case LookupStatus::kTrackOutsideTable:
      return sector + " is missing: there is no such track";
    case LookupStatus::kTrackAbsent:
      return sector + " is missing: the track is absent";
    case LookupStatus::kTrackBeyondImage:
      // fieldText shows the entry unsigned and adds the signed view when the two differ; the file
      // offsets below are plain signed numbers.
      return sector + " is missing: the track starts at offset " +
             fieldText(look.trackEntry) + ", beyond the image's size of " +
             fieldText(look.diskSize);
    case LookupStatus::kTrackBeforeFile:
      return sector + " is missing: the track starts at file offset " +
             number(look.trackPosition) + ", before the file's start";
    case LookupStatus::kTrackBeyondFile:
      return sector + " is missing: the track starts at file offset " +
             number(look.trackPosition) + ", past the file's end at " +
             number(look.fileSize);
    case LookupStatus::kWalkEndsAtCount:
      // Two records are named: the one that holds the sector and the earlier one whose count stops
      // the walk. Indexes 5 and 1 with a count of 3 read "stands at record 5", then "record 1 says
      // the track has 3 records".
      return sector + " stands at record " + number(look.recordIndex) +
             ", but the walk ends before it: record " +
             number(look.walkEndIndex) + " says the track has " +
             records(look.walkEnd.count);
    case LookupStatus::kWalkEndsAtCountZero:
      return sector + " stands at record " + number(look.recordIndex) +
             ", but the walk ends before it: record " +
             number(look.walkEndIndex) + " has a record count of 0";
    case LookupStatus::kNoSuchId:
      return sector + " is not on the track";
    case LookupStatus::kFileEndsInTrack:
      return sector + " is missing: the file ends inside the track, at " +
             "record " + number(look.recordsWalked);
    case LookupStatus::kBeyondReach:
      // A record index of 0 or more means that the sector's record was found and the sector itself
      // runs too far. A negative one means that the track ran out of reach before the sector
      // turned up.
      return look.recordIndex >= 0
                 ? sector +
                       " runs on past 2 GiB - 1, beyond what the reader can "
                       "address"
                 : sector +
                       " is missing: the track runs on past 2 GiB - 1, "
                       "beyond what the reader can address";
    case LookupStatus::kReadError:
      return sector + " cannot be read: " + std::strerror(look.error);
    case LookupStatus::kDataLengthZero:
      return sector + " has a data length of 0";
    case LookupStatus::kDataShort:
      // Here the record's own length is too small. In kFileEndsInSector the length is compared
      // with what the file still holds, such as 100 of its 256 bytes.
      return sector + " holds only " + number(look.record.dataLength) +
             " bytes";
    case LookupStatus::kFileEndsInSector:
      return "the file ends inside " + sector + ": " + number(look.available) +
             " of its " + number(look.record.dataLength) + " bytes are there";
  }
  // Reached only by a value outside the listed statuses.
  return "";
}

}  // namespace

std::string sectorName(const d88::SectorPosition& at) {
  return "C" + number(at.c) + " H" + number(at.h) + " R" + number(at.r) +
         " (track " + number(at.track) + ")";
}

std::string fieldText(std::int32_t asRead) {
  // The cast keeps the 32 bits and reads them unsigned, so -1 becomes 4294967295. Values from 0 up
  // to 2147483647 are the same both ways and get no remark.
  std::string text = number(static_cast<std::uint32_t>(asRead));
  if (asRead < 0) text += " (the reader takes it as " + number(asRead) + ")";
  return text;
}

// The results are string literals, so they stay valid and are not to be freed.
const char* reasonKind(LookupStatus status) {
  switch (status) {
    case LookupStatus::kFound:
      return "";
    case LookupStatus::kNoImage:
      return "no-image";
    case LookupStatus::kTrackOutsideTable:
      return "track-outside-table";
    case LookupStatus::kTrackAbsent:
      return "track-absent";
    case LookupStatus::kTrackBeyondImage:
      return "track-beyond-image";
    case LookupStatus::kTrackBeforeFile:
      return "track-before-file";
    case LookupStatus::kTrackBeyondFile:
      return "track-beyond-file";
    case LookupStatus::kWalkEndsAtCount:
      return "walk-ends-at-count";
    case LookupStatus::kWalkEndsAtCountZero:
      return "walk-ends-at-count-zero";
    case LookupStatus::kNoSuchId:
      return "no-such-id";
    case LookupStatus::kFileEndsInTrack:
      return "file-ends-in-track";
    case LookupStatus::kBeyondReach:
      return "beyond-reach";
    case LookupStatus::kReadError:
      return "read-error";
    case LookupStatus::kDataLengthZero:
      return "data-length-zero";
    case LookupStatus::kDataShort:
      return "data-short";
    case LookupStatus::kFileEndsInSector:
      return "file-ends-in-sector";
  }
  return "";
}

Reason explainLookup(const d88::SectorPosition& at, std::int32_t n,
                     const d88::SectorLookup& look) {
  Reason why;
  why.at = at;
  why.n = n;
  // The position and size code are already filled in, so a caller must test kind, not at, to learn
  // whether there is a reason.
  if (look.status == LookupStatus::kFound) return why;
  why.kind = reasonKind(look.status);
  why.text = sentence(at, look);
  why.record = look.recordIndex;
  return why;
}

Reason explainSector(d88::D88Reader& reader, const d88::SectorPosition& at,
                     std::int32_t n, std::int32_t wanted) {
  return explainLookup(
      at, n, reader.lookUpSector(at.track, at.c, at.h, at.r, n, wanted));
}

Reason explainCut(const CutResult& cut) {
  if (cut.stop.wanted == 0) return Reason();  // whole, or not read
  // The stored lookup is enough, so no reader is needed and nothing is read again.
  return explainLookup(cut.stop.at, cut.file.n, cut.stop.lookup);
}

}  // namespace disks
