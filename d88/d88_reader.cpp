// SPDX-License-Identifier: MIT
#include "d88/d88_reader.h"

#include <cerrno>
#include <cstring>

namespace d88 {

// The lookups of one call on one track: a walk over its records that goes
// only as far as the sectors asked for so far need, and remembers the first
// record with each R (for the walk's C, H and N). That record is the one a
// walk from the track's start would stop at, and the walk ends where such a
// walk would give up: at a record count of 0, or after the record whose
// index is its count less one.
struct D88Reader::TrackWalk {
  struct Found {
    std::int64_t dataPosition = -1;  // -1: no such record met yet
    std::int32_t dataLength = 0;
  };

  TrackWalk(D88Reader& owner, std::int32_t sizeCode)
      : reader(owner), n(sizeCode) {}

  // Begins the walk of `t` for sectors of cylinder `cc` and head `hh`.
  void start(std::int32_t t, std::int32_t cc, std::int32_t hh) {
    track = t;
    c = cc;
    h = hh;
    index = 0;
    ended = !reader.trackUsable(track);
    next = ended ? 0 : reader.trackStart(track);
    for (Found& f : found) f = Found();
  }

  bool walks(std::int32_t t, std::int32_t cc, std::int32_t hh) const {
    return t == track && cc == c && hh == h;
  }

  const Found* find(std::int32_t r) {
    const bool byteR = r >= 0 && r <= 255;
    if (byteR && found[r].dataPosition >= 0) return &found[r];
    while (!ended) {
      const std::uint8_t* record = reader.fetch(next, kRecordHeaderSize);
      if (record == nullptr) break;
      const std::int32_t count = readLe16(record + kRecordCountOffset);
      const std::int32_t size = readLe16(record + kRecordDataLengthOffset);
      if (count == 0) break;
      const std::int64_t here = next;
      next += kRecordHeaderSize + size;
      ended = index == count - 1;
      ++index;
      if (record[0] == c && record[1] == h && record[3] == n &&
          found[record[2]].dataPosition < 0) {
        found[record[2]] = {here + kRecordHeaderSize, size};
        if (record[2] == r) return &found[r];
      }
    }
    ended = true;
    return nullptr;
  }

  D88Reader& reader;
  const std::int32_t n;
  std::int32_t track = 0, c = 0, h = 0;
  bool ended = true;
  std::int64_t next = 0;
  std::int32_t index = 0;
  Found found[256];
};

void D88Reader::clearSelection() {
  base_ = -1;
  current_ = -1;
  mediaType_ = -1;
  writeProtect_ = -1;
  diskSize_ = 0;
  std::memset(name_, 0, sizeof name_);
}

void D88Reader::noteError(int error) {
  if (ioError_ == 0) ioError_ = error != 0 ? error : EIO;
}

void D88Reader::emptyWindow() {
  windowStart_ = 0;
  windowLength_ = 0;
  windowAtEnd_ = false;
}

bool D88Reader::inRange(std::int64_t position, std::int64_t length) {
  if (position < 0) return false;  // before the file: nothing is there
  if (position + length <= kMaxPosition) return true;
  // Past the reader's reach. In a smaller file that is simply past its end;
  // in a larger one (or a device) there are bytes the reader cannot give.
  const std::int64_t size = file_.size();
  if (size < 0 || size > kMaxPosition) noteError(EOVERFLOW);
  return false;
}

bool D88Reader::readHeader(std::int64_t position, std::uint8_t* header) {
  if (!file_.isOpen() || !inRange(position, kHeaderSize)) return false;
  const std::int32_t got = file_.readAt(position, header, kHeaderSize);
  if (got < 0) noteError(errno);
  return got == kHeaderSize;
}

const std::uint8_t* D88Reader::fetch(std::int64_t position,
                                     std::int32_t length) {
  const std::int64_t windowEnd = windowStart_ + windowLength_;
  if (position >= windowStart_ && position + length <= windowEnd) {
    return window_ + (position - windowStart_);
  }
  if (windowAtEnd_ && position + length > windowEnd &&
      position >= windowStart_) {
    return nullptr;  // the file ended inside the window
  }
  if (!inRange(position, length)) return nullptr;
  const std::int64_t reach = kMaxPosition - position;
  const std::int32_t want =
      reach < kWindowSize ? static_cast<std::int32_t>(reach) : kWindowSize;
  const std::int32_t got = file_.readAt(position, window_, want);
  if (got < 0) {
    noteError(errno);
    emptyWindow();
    return nullptr;
  }
  windowStart_ = position;
  windowLength_ = got;
  windowAtEnd_ = got < want;
  return got >= length ? window_ : nullptr;
}

std::int32_t D88Reader::copyOut(std::int64_t position, std::uint8_t* out,
                                std::int32_t length) {
  if (length <= 0 || position < 0) return 0;
  if (!inRange(position, length)) {
    const std::int64_t reach = kMaxPosition - position;
    if (reach <= 0) return 0;
    length = static_cast<std::int32_t>(reach);
  }
  std::int32_t done = 0;
  const std::int64_t windowEnd = windowStart_ + windowLength_;
  if (position >= windowStart_ && position < windowEnd) {
    const std::int64_t held = windowEnd - position;
    done = held < length ? static_cast<std::int32_t>(held) : length;
    std::memcpy(out, window_ + (position - windowStart_),
                static_cast<std::size_t>(done));
    if (windowAtEnd_) return done;
  }
  if (done < length) {
    const std::int32_t got =
        file_.readAt(position + done, out + done, length - done);
    if (got < 0) {
      noteError(errno);
    } else {
      done += got;
    }
  }
  return done;
}

bool D88Reader::open(const char* path) {
  // Whatever happens next, nothing of an earlier file stays selectable.
  file_.close();
  count_ = 0;
  ioError_ = 0;
  clearSelection();
  emptyWindow();
  if (path == nullptr) return true;
  if (!file_.open(path)) return false;
  scanImages();
  return true;
}

void D88Reader::scanImages() {
  std::int64_t offset = 0;
  count_ = 0;
  while (count_ < kMaxImages) {
    std::uint8_t header[kHeaderSize];
    if (!readHeader(offset, header)) return;
    imageOffsets_[count_] = static_cast<std::int32_t>(offset);
    // A size of 0 finds the same header again; the image limit ends that.
    offset += readLe32(header + kDiskSizeOffset);
    ++count_;
  }
}

bool D88Reader::selectImage(std::int32_t index) {
  if (!file_.isOpen()) return false;
  clearSelection();
  if (index < 0 || index >= count_) return false;
  base_ = imageOffsets_[index];
  std::uint8_t header[kHeaderSize];
  if (!readHeader(base_, header)) return false;
  for (std::int32_t i = 0; i < kTrackCount; ++i) {
    trackOffsets_[i] = readLe32(header + kTrackTableOffset + 4 * i);
  }
  writeProtect_ = header[kWriteProtectOffset];
  mediaType_ = header[kMediaTypeOffset];
  diskSize_ = readLe32(header + kDiskSizeOffset);
  for (std::int32_t i = 0; i < kNameLength && header[kNameOffset + i] != 0;
       ++i) {
    name_[i] = static_cast<char>(header[kNameOffset + i]);
  }
  current_ = index;
  return true;
}

void D88Reader::setSectorRange(std::int32_t first, std::int32_t last) {
  firstSector_ = first;
  lastSector_ = last;
}

std::int32_t D88Reader::imageOffset(std::int32_t index) const {
  if (index < 0 || index >= count_) return -1;
  return imageOffsets_[index];
}

std::int32_t D88Reader::trackOffset(std::int32_t track) const {
  if (track < 0 || track >= kTrackCount) return 0;
  return trackOffsets_[track];
}

bool D88Reader::trackUsable(std::int32_t track) const {
  // A failed selection leaves the previous track table behind; nothing of it
  // may be read until another image is selected.
  if (!file_.isOpen() || current_ < 0) return false;
  if (track < 0 || track >= kTrackCount) return false;
  const std::int32_t offset = trackOffsets_[track];
  return offset != 0 && offset <= diskSize_;
}

std::int64_t D88Reader::trackStart(std::int32_t track) const {
  return static_cast<std::int64_t>(base_) + trackOffsets_[track];
}

std::int64_t D88Reader::trackPosition(std::int32_t track) const {
  return trackUsable(track) ? trackStart(track) : -1;
}

std::int32_t D88Reader::readFound(TrackWalk& walk, std::int32_t r,
                                  std::uint8_t* buffer, std::int32_t limit) {
  const TrackWalk::Found* found = walk.find(r);
  if (found == nullptr) return 0;
  const std::int32_t length =
      found->dataLength < limit ? found->dataLength : limit;
  return copyOut(found->dataPosition, buffer, length);
}

std::int32_t D88Reader::readSector(std::int32_t track, std::int32_t c,
                                   std::int32_t h, std::int32_t r,
                                   std::int32_t n, std::uint8_t* buffer,
                                   std::int32_t limit) {
  if (!trackUsable(track) || limit <= 0) return 0;
  emptyWindow();
  TrackWalk walk(*this, n);
  walk.start(track, c, h);
  return readFound(walk, r, buffer, limit);
}

std::int32_t D88Reader::readSectors(std::int32_t track, std::int32_t c,
                                    std::int32_t h, std::int32_t r,
                                    std::int32_t n, std::uint8_t* buffer,
                                    std::int32_t length) {
  // No record carries a size code outside 0-255, so nothing can be read.
  if (n < 0 || n > 255 || length <= 0) return 0;
  // 128 << n, with every n past the largest int32 length standing for "more
  // than any run": the step then is just the rest of the length.
  const std::int64_t sectorSize =
      n < 24 ? (std::int64_t{128} << n) : std::int64_t{INT32_MAX};
  emptyWindow();
  SectorPosition at = {track, c, h, r};
  // One walk per track serves every sector the run takes from it.
  TrackWalk walk(*this, n);
  walk.start(at.track, at.c, at.h);
  std::int32_t done = 0;
  while (done < length) {
    const std::int32_t rest = length - done;
    const std::int32_t step =
        sectorSize < rest ? static_cast<std::int32_t>(sectorSize) : rest;
    if (!walk.walks(at.track, at.c, at.h)) walk.start(at.track, at.c, at.h);
    if (readFound(walk, at.r, buffer + done, step) < step) return done;
    done += step;
    at = nextSector(at);
  }
  return done;
}

SectorPosition D88Reader::nextSector(SectorPosition at) const {
  // Saturating, so that no argument can overflow; in a run every number is
  // one that matched a record byte (at most 255) or a track (at most 163).
  auto next = [](std::int32_t v) { return v < INT32_MAX ? v + 1 : v; };
  if (at.r != lastSector_) {
    at.r = next(at.r);
    return at;
  }
  at.track = next(at.track);
  if (at.h == 0) {
    at.h = 1;
  } else {
    at.h = 0;
    at.c = next(at.c);
  }
  at.r = firstSector_;
  return at;
}

template <typename Visit>
void D88Reader::walkRecords(std::int64_t position, Visit visit) {
  emptyWindow();
  for (std::int32_t i = 0;; ++i) {
    const std::uint8_t* record = fetch(position, kRecordHeaderSize);
    if (record == nullptr || !visit(record, position, i)) return;
    position += kRecordHeaderSize + readLe16(record + kRecordDataLengthOffset);
  }
}

namespace {

// Whether a listing goes on past record `i`: a count of 0 never matches a
// lookup, so such a record does not end the list; the record whose index is
// its count less one does.
bool listingGoesOn(const std::uint8_t* record, std::int32_t i) {
  return i != readLe16(record + kRecordCountOffset) - 1;
}

RecordInfo recordInfo(const std::uint8_t* record, std::int64_t position) {
  RecordInfo info;
  info.position = position;
  info.c = record[0];
  info.h = record[1];
  info.r = record[2];
  info.n = record[3];
  info.count = readLe16(record + kRecordCountOffset);
  info.density = record[kDensityOffset];
  info.deleted = record[kDeletedOffset];
  info.status = record[kStatusOffset];
  info.dataLength = readLe16(record + kRecordDataLengthOffset);
  return info;
}

}  // namespace

std::int32_t D88Reader::listSectorIds(std::int32_t track, std::uint8_t* buffer,
                                      std::int32_t bufferLength) {
  if (!trackUsable(track)) return 0;
  std::int32_t written = 0;
  walkRecords(trackStart(track),
              [&](const std::uint8_t* record, std::int64_t, std::int32_t i) {
                if (bufferLength - written < 4) return false;
                std::memcpy(buffer + written, record, 4);
                written += 4;
                return listingGoesOn(record, i);
              });
  return written;
}

std::int32_t D88Reader::listRecords(std::int32_t track, RecordInfo* records,
                                    std::int32_t capacity) {
  if (!trackUsable(track)) return 0;
  std::int32_t listed = 0;
  walkRecords(trackStart(track), [&](const std::uint8_t* record,
                                     std::int64_t position, std::int32_t i) {
    if (listed >= capacity) return false;
    records[listed++] = recordInfo(record, position);
    return listingGoesOn(record, i);
  });
  return listed;
}

std::int32_t D88Reader::listLaidOut(std::int32_t track, std::int64_t end,
                                    RecordInfo* records,
                                    std::int32_t capacity) {
  if (!trackUsable(track)) return 0;
  std::int32_t listed = 0;
  walkRecords(trackStart(track), [&](const std::uint8_t* record,
                                     std::int64_t position, std::int32_t) {
    if (listed >= capacity || position + kRecordHeaderSize > end) return false;
    records[listed++] = recordInfo(record, position);
    return true;
  });
  return listed;
}

std::int32_t D88Reader::readRecordData(const RecordInfo& record,
                                       std::uint8_t* buffer,
                                       std::int32_t limit) {
  if (!file_.isOpen() || limit <= 0) return 0;
  emptyWindow();
  const std::int32_t length =
      record.dataLength < limit ? record.dataLength : limit;
  return copyOut(record.position + kRecordHeaderSize, buffer, length);
}

}  // namespace d88
