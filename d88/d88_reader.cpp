// SPDX-License-Identifier: MIT
#include "d88/d88_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace d88 {

namespace {

// The two rules by which every walk over a track's records stops.

// A record whose record count is 0 ends a lookup before it is looked at: no
// index can be its count less one, so a walk that took it would never end
// by the count. A listing takes it and goes on.
bool endsLookupBefore(std::int32_t recordCount) { return recordCount == 0; }

// The record whose index is its record count less one is the track's last.
bool isLastRecord(std::int32_t recordCount, std::int32_t index) {
  return index == recordCount - 1;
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

// Steps through the records laid out from a track's start, one at a time,
// and says why it stopped.
class D88Reader::Cursor {
 public:
  enum class Rules {
    kLookup,   // both stop rules
    kListing,  // only the count's last record ends it
    kLaidOut,  // no stop rule: every record whose header ends by `end`
  };
  enum class End { kNone, kCount, kCountZero, kRoom, kFileEnds };

  Cursor(D88Reader& reader, std::int64_t start, Rules rules,
         std::int64_t end = 0)
      : reader_(&reader),
        start_(start),
        next_(start),
        rules_(rules),
        end_(end),
        expect_(end),
        room_(end) {}

  // What a read for the walk brings in: the bytes up to `expect` while the
  // walk is before it, then the rest of the room up to `room`.
  void aim(std::int64_t expect, std::int64_t room) {
    expect_ = expect;
    room_ = room;
  }

  // The next record's header, or null when the walk is over.
  const std::uint8_t* next() {
    if (ended_ != End::kNone) return nullptr;
    if (rules_ == Rules::kLaidOut && !headerWithin(next_, end_)) {
      return stop(End::kRoom);
    }
    const std::uint8_t* record = reader_->fetch(
        next_, kRecordHeaderSize,
        next_ + kRecordHeaderSize <= expect_ ? expect_ : room_, start_);
    if (record == nullptr) return stop(End::kFileEnds);
    position_ = next_;
    const std::int32_t count = readLe16(record + kRecordCountOffset);
    if (rules_ == Rules::kLookup && endsLookupBefore(count)) {
      return stop(End::kCountZero);
    }
    index_ = taken_++;
    ++reader_->walked_;
    next_ += kRecordHeaderSize + readLe16(record + kRecordDataLengthOffset);
    lastTaken_ = rules_ != Rules::kLaidOut && isLastRecord(count, index_);
    return record;
  }

  // After next() gave a record: whether the walk ends with it.
  bool endsHere() const { return lastTaken_; }
  // The position and index of the record next() gave last.
  std::int64_t position() const { return position_; }
  std::int32_t index() const { return index_; }
  // Records taken so far.
  std::int32_t taken() const { return taken_; }
  // Why the walk is over; kNone while it goes on.
  End end() const { return lastTaken_ ? End::kCount : ended_; }
  // Where the record that ended the walk stands (kCountZero: the record
  // not taken).
  std::int64_t endPosition() const { return position_; }

 private:
  const std::uint8_t* stop(End why) {
    ended_ = why;
    return nullptr;
  }

  D88Reader* reader_;
  std::int64_t start_;
  std::int64_t next_;
  Rules rules_;
  std::int64_t end_;
  std::int64_t expect_;
  std::int64_t room_;
  std::int64_t position_ = -1;
  std::int32_t index_ = -1;
  std::int32_t taken_ = 0;
  bool lastTaken_ = false;
  End ended_ = End::kNone;
};

// The lookups of one call on one track: a walk over its records that goes
// only as far as the sectors asked for so far need, and remembers the first
// record with each R (for the walk's C, H and N). That record is the one a
// walk from the track's start would stop at, and the walk ends where such a
// walk would give up.
struct D88Reader::TrackWalk {
  // Set when met (see met()), and read only then.
  struct Found {
    std::int64_t position;  // of the record header
    std::int32_t index;
    std::int32_t dataLength;
  };

  TrackWalk(D88Reader& owner, std::int32_t sizeCode)
      : reader(owner), n(sizeCode) {}

  // Begins the walk of `t` for sectors of cylinder `cc` and head `hh`, to
  // find `sectors` sectors from number `r` on.
  void start(std::int32_t t, std::int32_t cc, std::int32_t hh, std::int32_t r,
             std::int64_t sectors) {
    track = t;
    c = cc;
    h = hh;
    const bool usable = reader.trackUsable(track);
    cursor = Cursor(reader, usable ? reader.trackStart(track) : 0,
                    Cursor::Rules::kLookup);
    if (usable) {
      // An ordinary track holds its sectors in order from the range's
      // first: the records up to the last one wanted are expected. A sector
      // before the range's first says nothing of where it stands.
      const std::int64_t before = std::int64_t{r} - reader.firstSector_;
      const std::int64_t onTrack =
          std::int64_t{reader.lastSector_} - r + 1 < sectors
              ? std::int64_t{reader.lastSector_} - r + 1
              : sectors;
      const std::int64_t records =
          before < 0 ? 0 : before + (onTrack < 1 ? 1 : onTrack);
      // A room that fits the window is read whole, as one read: a walk
      // that finds its sector early reads a little more than it needs, one
      // that walks on past it (for an ID the track does not hold, or over
      // records larger than its size code) reads nothing more.
      const std::int64_t room = reader.trackRoomEnd(track);
      const bool roomFits = room - reader.trackStart(track) <= kWindowSize;
      cursor.aim(roomFits ? room : reader.expectedEnd(track, records, n), room);
    }
    ended = !usable;
    // Entries of an earlier walk are told apart by their walk number, not
    // cleared: a run starts a walk for each track and each file.
    ++walkNumber;
  }

  bool walks(std::int32_t t, std::int32_t cc, std::int32_t hh) const {
    return t == track && cc == c && hh == h;
  }

  const Found* find(std::int32_t r) {
    const bool byteR = r >= 0 && r <= 255;
    if (byteR && met(r)) return &found[r];
    while (!ended) {
      const std::uint8_t* record = cursor.next();
      if (record == nullptr) break;
      ended = cursor.endsHere();
      if (record[0] == c && record[1] == h && record[3] == n &&
          !met(record[2])) {
        metIn[record[2]] = walkNumber;
        found[record[2]] = {cursor.position(), cursor.index(),
                            readLe16(record + kRecordDataLengthOffset)};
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
  Cursor cursor{reader, 0, Cursor::Rules::kLookup};
  // Whether the walk has met a record with R `r`.
  bool met(std::int32_t r) const { return metIn[r] == walkNumber; }

  Found found[256];
  std::uint32_t metIn[256] = {};  // the walk number each entry is of
  std::uint32_t walkNumber = 0;
};

namespace {

// Whether a regular file ends at `position`: a read that stops there only
// because it asked no further still tells what a read from there would
// find. A size of 0 says nothing (files of /proc give it and hold bytes).
bool endsFile(const InputFile& file, std::int64_t position) {
  return file.size() > 0 && position >= file.size();
}

}  // namespace

const std::uint8_t* D88Reader::Window::at(InputFile& file,
                                          std::int64_t position,
                                          std::int32_t length, std::int32_t ask,
                                          std::int64_t keep,
                                          std::int32_t& got) {
  const std::int64_t end = start_ + length_;
  if (position >= start_ && position <= end &&
      (position + length <= end || atEnd_)) {
    const std::int64_t held = end - position;
    got = held < length ? static_cast<std::int32_t>(held) : length;
    return bytes_ + (position - start_);
  }
  lastRead_ = ask;
  // Bytes that follow on from the window are added to it when it and they
  // fit, so that what it held stays: a header read after its image's track,
  // say. Else a walk that began in the window and runs on past its end keeps
  // what it walked from its start, so that the next walk from there finds
  // it; what the walk stepped over past the end (a record's data) is read
  // too. Either way only what follows the window is read, as much of `ask`
  // as there is room for.
  if (position >= start_ && position <= end &&
      position + ask - start_ <= kWindowSize) {
    keep = start_;
  }
  if (keep >= start_ && keep <= end && keep <= position && !atEnd_ &&
      position + length - keep <= kWindowSize) {
    const std::int64_t room = keep + kWindowSize;
    const std::int64_t to = position + ask < room ? position + ask : room;
    const auto kept = static_cast<std::int32_t>(end - keep);
    std::memmove(bytes_, bytes_ + (keep - start_),
                 static_cast<std::size_t>(kept));
    start_ = keep;
    length_ = kept;
    const auto want = static_cast<std::int32_t>(to - end);
    const std::int32_t read = file.readAt(end, bytes_ + kept, want);
    if (read < 0) {
      clear();
      got = 0;
      return nullptr;
    }
    length_ += read;
    atEnd_ = read < want || endsFile(file, end + read);
    // The file may end before `position`, in what lay between.
    const std::int64_t held = start_ + length_ - position;
    got = held <= 0       ? 0
          : held < length ? static_cast<std::int32_t>(held)
                          : length;
    return bytes_ + (position - start_);
  }
  // Callers keep to the reader's reach and to kWindowSize.
  const std::int32_t read = file.readAt(position, bytes_, ask);
  if (read < 0) {
    clear();
    got = 0;
    return nullptr;
  }
  start_ = position;
  length_ = read;
  atEnd_ = read < ask || endsFile(file, position + read);
  got = read < length ? read : length;
  return bytes_;
}

void D88Reader::Window::clear() {
  start_ = 0;
  length_ = 0;
  lastRead_ = 0;
  atEnd_ = false;
}

void D88Reader::clearSelection() {
  base_ = -1;
  current_ = -1;
  mediaType_ = -1;
  writeProtect_ = -1;
  diskSize_ = 0;
  sizeField_ = 0;
  std::memset(name_, 0, sizeof name_);
}

void D88Reader::noteError(int error) {
  lastError_ = error != 0 ? error : EIO;
  shortfall_ = Shortfall::kReadError;
  if (ioError_ == 0) ioError_ = lastError_;
}

bool D88Reader::inRange(std::int64_t position, std::int64_t length) {
  if (position < 0) {  // before the file: nothing is there
    shortfall_ = Shortfall::kBeforeFile;
    return false;
  }
  if (position + length <= kMaxPosition) return true;
  // Past the reader's reach. In a smaller file that is simply past its end;
  // in a larger one (or a device) there are bytes the reader cannot give.
  const std::int64_t size = file_.size();
  if (size < 0 || size > kMaxPosition) noteError(EOVERFLOW);
  shortfall_ = Shortfall::kBeyondReach;
  return false;
}

bool D88Reader::readHeader(std::int64_t position, std::uint8_t* header) {
  // A regular file's size says where no header can stand: the image scan
  // ends there without a read, which keeps the last header in the window,
  // and bytes past the reach that could hold no header are no loss.
  // A size of 0 says nothing: files of /proc give it and hold bytes.
  const std::int64_t size = file_.size();
  if (size > 0 && position + kHeaderSize > size) {
    shortfall_ = Shortfall::kFileEnds;
    return false;
  }
  const std::uint8_t* bytes = fetch(position, kHeaderSize);
  if (bytes == nullptr) return false;
  std::memcpy(header, bytes, kHeaderSize);
  return true;
}

const std::uint8_t* D88Reader::fetchAnew(std::int64_t position,
                                         std::int32_t length,
                                         std::int64_t readTo,
                                         std::int64_t keep) {
  std::int32_t got = 0;
  const std::uint8_t* bytes = bytesAt(position, length, got, readTo, keep);
  if (got < length) {
    // A header cut off by the reader's reach is not there at all.
    if (shortfall_ == Shortfall::kNone) shortfall_ = Shortfall::kFileEnds;
    return nullptr;
  }
  return bytes;
}

std::int32_t D88Reader::readLength(std::int64_t position, std::int32_t length,
                                   std::int64_t readTo,
                                   std::int64_t keep) const {
  const std::int64_t asked = position + length;
  std::int64_t to = readTo > asked ? readTo : asked;
  // A walk that has taken records and runs on off the window's end, or into
  // a record header that straddles it, is a walk through more than was
  // expected: read twice as far as the last read, and at least a quarter of
  // the window, so that a long run or a listing takes a few reads.
  const std::int64_t end = window_.end();
  if (keep >= 0 && keep < position && window_.lastRead() > 0 &&
      position <= end && position > end - kRecordHeaderSize) {
    const std::int64_t grown = 2 * std::int64_t{window_.lastRead()};
    const std::int64_t ahead =
        position + (grown > kWindowSize / 4 ? grown : kWindowSize / 4);
    if (ahead > to) to = ahead;
  }
  // A walk that begins where the window ends, at a track whose room follows
  // right after a room the last read took whole, is most likely one of a run
  // over consecutive tracks: it reads on over whole rooms, as far as a
  // quarter window goes, so that the next walks find their tracks held.
  if (keep >= 0 && keep == position && position == end &&
      window_.lastRead() > 0 && current_ >= 0 && roomBoundBy(end) == end) {
    const std::int64_t ahead = roomBoundBy(position + kWindowSize / 4);
    if (ahead > to) to = ahead;
  }
  // Nothing of the selected image is needed past its end.
  if (current_ >= 0) {
    const std::int64_t imageEnd = std::int64_t{base_} + diskSize_;
    if (imageEnd >= asked && to > imageEnd) to = imageEnd;
  }
  if (to > position + kWindowSize) to = position + kWindowSize;
  if (to > kMaxPosition) to = kMaxPosition;
  // Nor anything past a regular file's end.
  const std::int64_t size = file_.size();
  if (size > asked && to > size) to = size;
  // Every bound keeps what was asked for: callers keep it within reach and
  // kWindowSize.
  return static_cast<std::int32_t>(to - position);
}

std::int64_t D88Reader::expectedEnd(std::int32_t track, std::int64_t records,
                                    std::int32_t n) const {
  const std::int64_t room = trackRoomEnd(track);
  // A size code past any record's length stands for the whole room.
  if (n < 0 || n >= 16 || records < 1) return room;
  const std::int64_t end =
      trackStart(track) + records * (kRecordHeaderSize + (128 << n));
  return end < room ? end : room;
}

const std::uint8_t* D88Reader::bytesAt(std::int64_t position,
                                       std::int32_t length, std::int32_t& got,
                                       std::int64_t readTo, std::int64_t keep) {
  shortfall_ = Shortfall::kNone;
  got = 0;
  if (length <= 0 || !file_.isOpen()) return nullptr;
  Shortfall cut = Shortfall::kNone;
  if (!inRange(position, length)) {
    // What lies within reach is still read; the rest is the shortfall.
    const std::int64_t reach = kMaxPosition - position;
    if (position < 0 || reach <= 0) return nullptr;
    cut = shortfall_;
    length = static_cast<std::int32_t>(reach);
  }
  // Where a regular file's size says it holds nothing, nothing is read.
  const std::int64_t size = file_.size();
  if (size > 0 && position >= size) {
    shortfall_ = cut != Shortfall::kNone ? cut : Shortfall::kFileEnds;
    return nullptr;
  }
  const std::uint8_t* bytes =
      window_.at(file_, position, length,
                 readLength(position, length, readTo, keep), keep, got);
  if (bytes == nullptr) {
    noteError(errno);
    return nullptr;
  }
  // Past the reach, that is the reason, wherever the file ends.
  if (cut != Shortfall::kNone) {
    shortfall_ = cut;
  } else if (got < length) {
    shortfall_ = Shortfall::kFileEnds;
  }
  return bytes;
}

std::int32_t D88Reader::copyOut(std::int64_t position, std::uint8_t* out,
                                std::int32_t length) {
  std::int32_t got = 0;
  const std::uint8_t* bytes = bytesAt(position, length, got);
  if (bytes != nullptr) std::memcpy(out, bytes, static_cast<std::size_t>(got));
  return got;
}

std::int32_t D88Reader::readBytes(std::int64_t position, std::uint8_t* buffer,
                                  std::int32_t length) {
  for (std::int32_t i = 0; i < count_ && length > 0; ++i) {
    const std::int64_t from = position - imageOffsets_[i];
    if (from >= 0 && from + length <= kHeaderSize) {
      std::memcpy(
          buffer,
          headers_.data() + static_cast<std::size_t>(i) * kHeaderSize + from,
          static_cast<std::size_t>(length));
      return length;
    }
  }
  return copyOut(position, buffer, length);
}

bool D88Reader::open(const char* path) {
  close();
  if (path == nullptr) return true;
  if (!file_.open(path)) return false;
  scanImages();
  return true;
}

void D88Reader::openMemory(std::vector<std::uint8_t> bytes,
                           const FileIdentity& identity) {
  close();
  file_.openMemory(std::move(bytes), identity);
  scanImages();
}

void D88Reader::close() {
  // Whatever happens next, nothing of an earlier file stays selectable.
  file_.close();
  count_ = 0;
  headers_.clear();
  ioError_ = 0;
  walked_ = 0;
  lastError_ = 0;
  shortfall_ = Shortfall::kNone;
  clearSelection();
  window_.clear();
}

void D88Reader::scanImages() {
  std::int64_t offset = 0;
  count_ = 0;
  // Every header is kept: a selection takes it from here, not from the file.
  headers_.reserve(static_cast<std::size_t>(kMaxImages) * kHeaderSize);
  headers_.clear();
  while (count_ < kMaxImages) {
    headers_.resize(static_cast<std::size_t>(count_ + 1) * kHeaderSize);
    std::uint8_t* header =
        headers_.data() + static_cast<std::size_t>(count_) * kHeaderSize;
    if (!readHeader(offset, header)) {
      headers_.resize(static_cast<std::size_t>(count_) * kHeaderSize);
      return;
    }
    imageOffsets_[count_] = static_cast<std::int32_t>(offset);
    const std::int32_t field = readLe32(header + kDiskSizeOffset);
    sizeFields_[count_] = field;
    imageSizes_[count_] = mendedSize(offset, header, field);
    // A size of 0 finds the same header again; the image limit ends that.
    offset += imageSizes_[count_];
    ++count_;
  }
}

std::int32_t D88Reader::mendedSize(std::int64_t base,
                                   const std::uint8_t* header,
                                   std::int32_t field) {
  // The image's own last track: the highest entry that stands past the
  // table and whose first record header the file holds.
  const std::int64_t size = file_.size();
  std::int64_t last = -1;
  for (std::int32_t t = 0; t < kTrackCount; ++t) {
    const std::int32_t entry =
        readLe32(header + kTrackTableOffset + kTrackEntrySize * t);
    if (entry < kShortTableEnd) continue;
    const std::int64_t start = base + entry;
    if (size >= 0 && !headerWithin(start, size)) continue;
    last = std::max(last, start);
  }
  // A size below a header's cannot be right (writers left it 0, or counted
  // the header alone). One that ends before a track further on is kept: the
  // bytes there may be the next image's, its entry wrong.
  if (last < 0 || (field >= kHeaderSize && last != base + field)) return field;
  // The last track must be one: a record of its own track stands there, not
  // the next image's header (where writers mark unused entries with the
  // size) or other bytes read as a header.
  if (!headerWithin(last, kMaxPosition)) return field;
  const std::uint8_t* record = fetch(last, kRecordHeaderSize);
  if (record == nullptr) return field;
  bool ofItsTrack = false;
  for (std::int32_t t = 0; t < kTrackCount; ++t) {
    if (base + readLe32(header + kTrackTableOffset + kTrackEntrySize * t) !=
        last) {
      continue;
    }
    ofItsTrack = ofItsTrack || (record[0] == t / 2 && record[1] == t % 2) ||
                 (record[0] == t && record[1] == 0);
  }
  if (!ofItsTrack) return field;
  // The image then ends where its last track does: after the records its
  // first record's count gives, as far as the file holds them whole.
  std::int64_t end = last;
  std::int32_t records = 0, count = 0;
  while (headerWithin(end, kMaxPosition) &&
         (size < 0 || headerWithin(end, size))) {
    const std::uint8_t* at = fetch(end, kRecordHeaderSize, end + kWindowSize);
    if (at == nullptr) break;
    if (records == 0) count = readLe16(at + kRecordCountOffset);
    const std::int64_t next =
        end + kRecordHeaderSize + readLe16(at + kRecordDataLengthOffset);
    if (next > kMaxPosition || (size >= 0 && next > size)) break;
    end = next;
    if (++records >= count) break;
  }
  if (end - base < kHeaderSize || end - base <= field) return field;
  return static_cast<std::int32_t>(end - base);
}

bool D88Reader::selectImage(std::int32_t index) {
  if (!file_.isOpen()) return false;
  clearSelection();
  if (index < 0 || index >= count_) return false;
  base_ = imageOffsets_[index];
  const std::uint8_t* header =
      headers_.data() + static_cast<std::size_t>(index) * kHeaderSize;
  for (std::int32_t i = 0; i < kTrackCount; ++i) {
    trackOffsets_[i] =
        readLe32(header + kTrackTableOffset + kTrackEntrySize * i);
  }
  writeProtect_ = header[kWriteProtectOffset];
  mediaType_ = header[kMediaTypeOffset];
  diskSize_ = imageSizes_[index];
  sizeField_ = sizeFields_[index];
  for (std::int32_t i = 0; i < kNameLength && header[kNameOffset + i] != 0;
       ++i) {
    name_[i] = static_cast<char>(header[kNameOffset + i]);
  }
  current_ = index;
  findRoomEnds();
  return true;
}

// Each usable track's room ends at the least usable start above its own,
// or at the image's end where that comes first: found once for the table,
// from the starts in order, and not by a pass over the table for each track.
void D88Reader::findRoomEnds() {
  std::pair<std::int64_t, std::int32_t> starts[kTrackCount];  // start, track
  std::int32_t usable = 0;
  for (std::int32_t t = 0; t < kTrackCount; ++t) {
    if (trackUsable(t)) starts[usable++] = {trackStart(t), t};
  }
  std::sort(starts, starts + usable);
  const std::int64_t imageEnd = static_cast<std::int64_t>(base_) + diskSize_;
  std::int64_t end = imageEnd;  // of the tracks at starts[i].first
  roomBoundCount_ = 0;
  for (std::int32_t i = usable - 1; i >= 0; --i) {
    if (i + 1 < usable && starts[i + 1].first > starts[i].first) {
      end = std::min(starts[i + 1].first, imageEnd);
    }
    roomEnds_[starts[i].second] = end;
    if (roomBoundCount_ == 0 || roomBounds_[roomBoundCount_ - 1] != end) {
      roomBounds_[roomBoundCount_++] = end;
    }
  }
  // Found from the last start down: the ends stand in descending order.
  std::reverse(roomBounds_, roomBounds_ + roomBoundCount_);
}

std::int64_t D88Reader::roomBoundBy(std::int64_t limit) const {
  const std::int64_t* after =
      std::upper_bound(roomBounds_, roomBounds_ + roomBoundCount_, limit);
  return after == roomBounds_ ? -1 : *(after - 1);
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

std::int64_t D88Reader::trackRoomEnd(std::int32_t track) const {
  return trackUsable(track) ? roomEnds_[track] : -1;
}

std::int32_t D88Reader::readFound(TrackWalk& walk, std::int32_t r,
                                  std::uint8_t* buffer, std::int32_t limit) {
  const TrackWalk::Found* found = walk.find(r);
  if (found == nullptr) return 0;
  const std::int32_t length =
      found->dataLength < limit ? found->dataLength : limit;
  return copyOut(found->position + kRecordHeaderSize, buffer, length);
}

std::int32_t D88Reader::readSector(std::int32_t track, std::int32_t c,
                                   std::int32_t h, std::int32_t r,
                                   std::int32_t n, std::uint8_t* buffer,
                                   std::int32_t limit) {
  if (!trackUsable(track) || limit <= 0) return 0;
  TrackWalk walk(*this, n);
  walk.start(track, c, h, r, 1);
  return readFound(walk, r, buffer, limit);
}

std::int32_t D88Reader::runSectors(TrackWalk& walk, std::int32_t n,
                                   std::uint8_t* buffer, std::int32_t length,
                                   SectorPosition& at, std::int32_t& wanted) {
  wanted = length > 0 ? length : 0;
  // No record carries a size code outside 0-255, so nothing can be read;
  // the walk that says so is the lookup's own.
  if (n < 0 || n > 255 || length <= 0) {
    walk.start(at.track, at.c, at.h, at.r, 1);
    return 0;
  }
  // 128 << n, with every n past the largest int32 length standing for "more
  // than any run": the step then is just the rest of the length.
  const std::int64_t sectorSize =
      n < 24 ? (std::int64_t{128} << n) : std::int64_t{INT32_MAX};
  // One walk per track serves every sector the run takes from it.
  std::int32_t done = 0;
  while (done < length) {
    const std::int32_t rest = length - done;
    const std::int32_t step =
        sectorSize < rest ? static_cast<std::int32_t>(sectorSize) : rest;
    if (!walk.walks(at.track, at.c, at.h) || done == 0) {
      walk.start(at.track, at.c, at.h, at.r,
                 (rest + sectorSize - 1) / sectorSize);
    }
    wanted = step;
    if (readFound(walk, at.r, buffer + done, step) < step) return done;
    done += step;
    at = nextSector(at);
  }
  wanted = 0;
  return done;
}

std::int32_t D88Reader::readSectors(std::int32_t track, std::int32_t c,
                                    std::int32_t h, std::int32_t r,
                                    std::int32_t n, std::uint8_t* buffer,
                                    std::int32_t length,
                                    SectorPosition* stoppedAt) {
  SectorPosition at = {track, c, h, r};
  TrackWalk walk(*this, n);
  std::int32_t wanted = 0;
  const std::int32_t done = runSectors(walk, n, buffer, length, at, wanted);
  if (stoppedAt != nullptr) *stoppedAt = at;
  return done;
}

std::int32_t D88Reader::readRun(std::int32_t track, std::int32_t c,
                                std::int32_t h, std::int32_t r, std::int32_t n,
                                std::uint8_t* buffer, std::int32_t length,
                                RunStop* stop) {
  SectorPosition at = {track, c, h, r};
  TrackWalk walk(*this, n);
  std::int32_t wanted = 0;
  const std::int32_t done = runSectors(walk, n, buffer, length, at, wanted);
  if (stop == nullptr) return done;
  stop->at = at;
  stop->wanted = wanted;
  stop->lookup = trackLookup(at.track);
  if (wanted == 0) stop->lookup.status = LookupStatus::kFound;
  // The run's walk stands on the stopped sector's track, where it left it.
  if (wanted != 0 && stop->lookup.status == LookupStatus::kFound) {
    lookUpIn(stop->lookup, walk, at, n, wanted);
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

SectorLookup D88Reader::trackLookup(std::int32_t track) const {
  SectorLookup lookup;
  lookup.trackEntry = trackOffset(track);
  lookup.trackPosition = trackPosition(track);
  lookup.diskSize = diskSize_;
  lookup.fileSize = file_.size();
  if (!file_.isOpen() || current_ < 0) {
    lookup.status = LookupStatus::kNoImage;
  } else if (track < 0 || track >= kTrackCount) {
    lookup.status = LookupStatus::kTrackOutsideTable;
  } else if (trackOffsets_[track] == 0) {
    lookup.status = LookupStatus::kTrackAbsent;
  } else if (!trackUsable(track)) {
    lookup.status = LookupStatus::kTrackBeyondImage;
  } else {
    lookup.status = LookupStatus::kFound;
  }
  return lookup;
}

SectorLookup D88Reader::lookUpSector(std::int32_t track, std::int32_t c,
                                     std::int32_t h, std::int32_t r,
                                     std::int32_t n, std::int32_t wanted) {
  SectorLookup lookup = trackLookup(track);
  if (lookup.status != LookupStatus::kFound) return lookup;
  TrackWalk walk(*this, n);
  walk.start(track, c, h, r, 1);
  lookUpIn(lookup, walk, {track, c, h, r}, n, wanted);
  return lookup;
}

void D88Reader::lookUpIn(SectorLookup& lookup, TrackWalk& walk,
                         const SectorPosition& at, std::int32_t n,
                         std::int32_t wanted) {
  // A walk that has found the sector, or has ended, answers at once.
  const TrackWalk::Found* found = walk.find(at.r);
  if (found == nullptr) {
    lookup.recordsWalked = walk.cursor.taken();
    explainWalkEnd(lookup, walk.cursor, at, n);
    return;
  }
  // A walk from the track's start takes the records up to the sector's.
  lookup.recordsWalked = found->index + 1;
  lookup.recordIndex = found->index;
  const std::uint8_t* header = fetch(found->position, kRecordHeaderSize);
  if (header == nullptr) {  // it was there a moment ago: the read failed
    lookup.status = LookupStatus::kReadError;
    lookup.error = lastError_;
    return;
  }
  lookup.record = recordInfo(header, found->position);
  explainData(lookup, wanted);
}

void D88Reader::explainWalkEnd(SectorLookup& lookup, const Cursor& walk,
                               const SectorPosition& at, std::int32_t n) {
  if (walk.end() == Cursor::End::kFileEnds) {
    switch (shortfall_) {
      case Shortfall::kReadError:
        lookup.status = LookupStatus::kReadError;
        lookup.error = lastError_;
        return;
      case Shortfall::kBeyondReach:
        lookup.status = LookupStatus::kBeyondReach;
        return;
      case Shortfall::kBeforeFile:
        lookup.status = LookupStatus::kTrackBeforeFile;
        return;
      default:
        break;
    }
    // A walk that took no record may not have reached the file at all.
    const std::int64_t size = file_.size();
    lookup.status =
        walk.taken() == 0 && size >= 0 && trackStart(at.track) >= size
            ? LookupStatus::kTrackBeyondFile
            : LookupStatus::kFileEndsInTrack;
    return;
  }
  const bool countZero = walk.end() == Cursor::End::kCountZero;
  // A record of count 0 is not taken: it is the one after those taken.
  lookup.walkEndIndex = countZero ? walk.taken() : walk.index();
  const std::uint8_t* end = fetch(walk.endPosition(), kRecordHeaderSize);
  if (end == nullptr) {
    lookup.status = LookupStatus::kReadError;
    lookup.error = lastError_;
    return;
  }
  lookup.walkEnd = recordInfo(end, walk.endPosition());
  // The sector may still stand further on in the track's room, where the
  // walk never goes: the records laid out after those the walk took are
  // looked through from where it ended, as far as the room and index
  // kMaxLaidOut - 1. The last record it took is not the sector (the walk
  // would have stopped there); a record of count 0 it did not take may be.
  std::int64_t from = walk.endPosition();
  std::int32_t index = lookup.walkEndIndex;
  if (!countZero) {
    from += kRecordHeaderSize + lookup.walkEnd.dataLength;
    ++index;
  }
  Cursor laidOut(*this, from, Cursor::Rules::kLaidOut, trackRoomEnd(at.track));
  for (std::int32_t i = index; i < kMaxLaidOut; ++i) {
    const std::uint8_t* record = laidOut.next();
    if (record == nullptr) break;
    if (record[0] != at.c || record[1] != at.h || record[2] != at.r ||
        record[3] != n) {
      continue;
    }
    lookup.status = countZero ? LookupStatus::kWalkEndsAtCountZero
                              : LookupStatus::kWalkEndsAtCount;
    lookup.recordIndex = i;
    lookup.record = recordInfo(record, laidOut.position());
    return;
  }
  if (shortfall_ == Shortfall::kReadError) {
    lookup.status = LookupStatus::kReadError;
    lookup.error = lastError_;
    return;
  }
  lookup.status = LookupStatus::kNoSuchId;
}

void D88Reader::explainData(SectorLookup& lookup, std::int32_t wanted) {
  const RecordInfo& record = lookup.record;
  const std::int32_t length = record.dataLength < wanted ? record.dataLength
                              : wanted > 0               ? wanted
                                                         : 0;
  std::int32_t got = 0;
  if (length > 0) bytesAt(record.position + kRecordHeaderSize, length, got);
  lookup.available = got;
  if (record.dataLength == 0) {
    lookup.status = LookupStatus::kDataLengthZero;
  } else if (record.dataLength < wanted) {
    lookup.status = LookupStatus::kDataShort;
  } else if (got == length) {
    lookup.status = LookupStatus::kFound;
  } else if (shortfall_ == Shortfall::kReadError) {
    lookup.status = LookupStatus::kReadError;
    lookup.error = lastError_;
  } else if (shortfall_ == Shortfall::kBeyondReach) {
    lookup.status = LookupStatus::kBeyondReach;
  } else {
    lookup.status = LookupStatus::kFileEndsInSector;
  }
}

std::int32_t D88Reader::listSectorIds(std::int32_t track, std::uint8_t* buffer,
                                      std::int32_t bufferLength) {
  if (!trackUsable(track)) return 0;
  Cursor walk(*this, trackStart(track), Cursor::Rules::kListing);
  // A listing is most often one of every track's: it reads on as far as a
  // window goes.
  const std::int64_t imageEnd = std::int64_t{base_} + diskSize_;
  walk.aim(imageEnd, imageEnd);
  std::int32_t written = 0;
  while (bufferLength - written >= 4) {
    const std::uint8_t* record = walk.next();
    if (record == nullptr) break;
    std::memcpy(buffer + written, record, 4);
    written += 4;
    if (walk.endsHere()) break;
  }
  return written;
}

std::int32_t D88Reader::listRecords(std::int32_t track, RecordInfo* records,
                                    std::int32_t capacity) {
  if (!trackUsable(track)) return 0;
  Cursor walk(*this, trackStart(track), Cursor::Rules::kListing);
  // A listing is most often one of every track's: it reads on as far as a
  // window goes.
  const std::int64_t imageEnd = std::int64_t{base_} + diskSize_;
  walk.aim(imageEnd, imageEnd);
  std::int32_t listed = 0;
  while (listed < capacity) {
    const std::uint8_t* record = walk.next();
    if (record == nullptr) break;
    records[listed++] = recordInfo(record, walk.position());
    if (walk.endsHere()) break;
  }
  return listed;
}

std::int32_t D88Reader::listLaidOut(std::int32_t track, std::int64_t end,
                                    RecordInfo* records,
                                    std::int32_t capacity) {
  if (!trackUsable(track)) return 0;
  Cursor walk(*this, trackStart(track), Cursor::Rules::kLaidOut, end);
  std::int32_t listed = 0;
  while (listed < capacity) {
    const std::uint8_t* record = walk.next();
    if (record == nullptr) break;
    records[listed++] = recordInfo(record, walk.position());
  }
  return listed;
}

std::int32_t D88Reader::readRecordData(const RecordInfo& record,
                                       std::uint8_t* buffer,
                                       std::int32_t limit) {
  if (!file_.isOpen() || limit <= 0) return 0;
  const std::int32_t length =
      record.dataLength < limit ? record.dataLength : limit;
  // Records are read in the order they are listed: a read for one brings in
  // those that follow it, a window's worth, not one read a record.
  const std::int64_t position = record.position + kRecordHeaderSize;
  std::int32_t got = 0;
  const std::uint8_t* bytes =
      bytesAt(position, length, got, position + kWindowSize);
  if (bytes != nullptr) {
    std::memcpy(buffer, bytes, static_cast<std::size_t>(got));
  }
  return got;
}

}  // namespace d88
