// SPDX-License-Identifier: MIT
#include "formats/sector_formats_util.h"

namespace formats {

// Small helpers that turn sizes, positions and controller status into D88 terms, and gather what a
// loader has to tell about a disk. LoadBudget and the tallies keep running state: a loader asks
// the budget before it stores a record, counts sectors as it goes, and has the notes written at
// the end. The note writers append to the caller's list and add nothing when there is nothing to
// say.
std::int32_t sizeCodeOf(std::int64_t bytes) {
  for (std::int32_t n = 0; n <= 7; ++n) {
    if (bytes == (std::int64_t{128} << n)) return n;
  }
  return -1;
}

// Rounds down: 300 gives 1, since 256 fits and 512 does not. Anything from 16384 up gives 7.
std::uint8_t sizeCodeAtMost(std::int64_t bytes) {
  std::uint8_t n = 0;
  while (n < 7 && (std::int64_t{128} << (n + 1)) <= bytes) ++n;
  return n;
}

// The head is checked before the sum because head 2 would land on the next cylinder: 2 * 3 + 2 is
// 8, the entry of cylinder 4 head 0. Cylinder 81 head 1 gives 163, the last entry.
std::int32_t trackIndexOf(std::int64_t c, std::int64_t h) {
  if (c < 0 || h < 0 || h > 1) return -1;
  const std::int64_t index = 2 * c + h;
  return index < d88::kTrackCount ? static_cast<std::int32_t>(index) : -1;
}

// The first test bounds `dataBytes` so that the sum below cannot overflow. A refused record leaves
// the total unchanged, and one that fills the budget exactly is accepted.
bool LoadBudget::take(std::int64_t dataBytes) {
  if (dataBytes < 0 || dataBytes > kMaxLoadedBytes) return false;
  if (used_ + d88::kRecordHeaderSize + dataBytes > kMaxLoadedBytes) {
    return false;
  }
  used_ += d88::kRecordHeaderSize + dataBytes;
  return true;
}

std::string LoadBudget::refusal() {
  return "the disk would take more than " +
         std::to_string(kMaxLoadedBytes >> 20) + " MiB as a D88 file";
}

// Places stop being added after the eighth, but the count goes on, so the text stays short however
// many sectors are marked. Ten sectors give eight places and "and 2 more".
void SectorTally::add(std::int32_t track, std::uint8_t r) {
  if (count_ < kPlaces) {
    if (count_ > 0) places_ += ", ";
    places_ += "track " + std::to_string(track) + " R" + std::to_string(r);
  }
  ++count_;
}

void SectorTally::addNote(std::vector<std::string>& notes) const {
  if (count_ == 0) return;
  std::string note = std::to_string(count_) +
                     (count_ == 1 ? " sector with " : " sectors with ") +
                     what_ + ": " + places_;
  if (count_ > kPlaces) {
    note += ", and " + std::to_string(count_ - kPlaces) + " more";
  }
  notes.push_back(note);
}

// The deleted mark is tallied apart from the status, so a deleted sector with a data CRC error
// counts in both. A good status adds to no tally.
void StatusTallies::count(const Sector& s, std::int32_t track) {
  if (s.deleted == d88::kDeletedData) deleted.add(track, s.r);
  switch (s.status) {
    case d88::kStatusDataCrcError:
      dataCrc.add(track, s.r);
      break;
    case d88::kStatusIdCrcError:
      idCrc.add(track, s.r);
      break;
    case d88::kStatusNoAddressMark:
      noAddressMark.add(track, s.r);
      break;
    case d88::kStatusNoDataMark:
      noDataMark.add(track, s.r);
      break;
    default:
      break;
  }
}

void StatusTallies::addNotes(std::vector<std::string>& notes) const {
  deleted.addNote(notes);
  dataCrc.addNote(notes);
  idCrc.addNote(notes);
  noAddressMark.addNote(notes);
  noDataMark.addNote(notes);
}

namespace {

// Status register bits of the uPD765.
constexpr std::uint8_t kSt1MissingAddressMark = 0x01;  // MA
constexpr std::uint8_t kSt1DataError = 0x20;           // DE
constexpr std::uint8_t kSt2MissingDataMark = 0x01;     // MD
constexpr std::uint8_t kSt2DataFieldError = 0x20;      // DD
constexpr std::uint8_t kSt2ControlMark = 0x40;         // CM

}  // namespace

// The order of tests decides when several bits are set. The controller raises DE for either kind
// of CRC error, so DD must be tested first: ST1 0x20 with ST2 0x20 is a data error, ST1 0x20 alone
// an ID error. Likewise MD goes before MA, which can accompany it.
std::uint8_t statusFromFdc(std::uint8_t st1, std::uint8_t st2) {
  if (st2 & kSt2MissingDataMark) return d88::kStatusNoDataMark;
  if (st2 & kSt2DataFieldError) return d88::kStatusDataCrcError;
  if (st1 & kSt1DataError) return d88::kStatusIdCrcError;
  if (st1 & kSt1MissingAddressMark) return d88::kStatusNoAddressMark;
  return d88::kStatusGood;
}

bool deletedFromFdc(std::uint8_t st2) { return (st2 & kSt2ControlMark) != 0; }

// Takes the highest cylinder's number, not a count: 45 is still 2D, 46 is 2DD.
std::uint8_t mediaOf(bool highRate, std::int32_t highestCylinder) {
  if (highRate) return d88::kMedia2HD;
  return highestCylinder > kMaxCylinder2D ? d88::kMedia2DD : d88::kMedia2D;
}

void addLeftOutNotes(std::int64_t repeated, std::int64_t outside,
                     const char* past, std::vector<std::string>& notes) {
  if (repeated > 0) {
    notes.push_back(std::to_string(repeated) +
                    " track(s) given again are left out: the first of each "
                    "is read");
  }
  if (outside > 0) {
    notes.push_back(std::to_string(outside) + " track(s) " + past +
                    " are left out: a D88 image holds 164 tracks");
  }
}

void addCommentNote(const std::uint8_t* text, std::size_t length,
                    std::vector<std::string>& notes) {
  std::string shown;
  bool blank = true;
  for (std::size_t i = 0; i < length && shown.size() < kCommentShown; ++i) {
    const std::uint8_t byte = text[i];
    if (byte == '\r' || byte == '\n' || byte == '\t') {
      // A run of breaks becomes one space and leading breaks vanish: "A", CR, LF, "B" shows as "A
      // B".
      if (!shown.empty() && shown.back() != ' ') shown += ' ';
    } else if (byte >= 0x20 && byte < 0x7f) {
      shown += static_cast<char>(byte);
      if (byte != ' ') blank = false;
    } else {
      // A byte outside printable ASCII, NUL included, counts as content, so a comment of such
      // bytes alone still makes a note.
      shown += '?';
      blank = false;
    }
  }
  if (blank) return;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  notes.push_back("the image's comment: \"" + shown + "\"");
}

}  // namespace formats
