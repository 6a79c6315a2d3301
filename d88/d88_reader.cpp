#include "d88/d88_reader.h"

#include <cerrno>
#include <cstring>

#include "d88/platform.h"

namespace d88 {

D88Reader::~D88Reader() { close(); }

void D88Reader::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void D88Reader::clearSelection() {
  base_ = -1;
  current_ = -1;
  mediaType_ = -1;
  diskSize_ = 0;
  std::memset(name_, 0, sizeof name_);
}

bool D88Reader::seekTo(std::int64_t position) {
  // Every position stays within what a 32-bit long can name, so plain fseek
  // is exact on every platform.
  if (position < 0 || position > kMaxPosition) return false;
  return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

std::int32_t D88Reader::readBytes(std::uint8_t* buffer, std::int32_t length) {
  if (length <= 0) return 0;
  return static_cast<std::int32_t>(
      std::fread(buffer, 1, static_cast<std::size_t>(length), file_));
}

bool D88Reader::readRecordHeader(std::int64_t position, std::uint8_t* record) {
  return seekTo(position) &&
         readBytes(record, kRecordHeaderSize) == kRecordHeaderSize;
}

bool D88Reader::open(const char* path) {
  // Whatever happens next, nothing of an earlier file stays selectable.
  close();
  count_ = 0;
  clearSelection();
  if (path == nullptr) return true;
  std::FILE* file = openFile(path, "rb");
  if (file == nullptr) return false;
  // A directory opens for reading on some systems and a pipe cannot seek:
  // neither is an image file.
  const int notRegular = notRegularFile(file);
  if (notRegular != 0) {
    std::fclose(file);
    errno = notRegular;
    return false;
  }
  file_ = file;
  scanImages();
  return true;
}

void D88Reader::scanImages() {
  std::int64_t offset = 0;
  count_ = 0;
  while (count_ < kMaxImages) {
    if (!seekTo(offset)) return;
    imageOffsets_[count_] = static_cast<std::int32_t>(offset);
    std::uint8_t header[kHeaderSize];
    if (readBytes(header, kHeaderSize) < kHeaderSize) return;
    // A size of 0 finds the same header again; the image limit ends that.
    offset += readLe32(header + kDiskSizeOffset);
    ++count_;
  }
}

bool D88Reader::selectImage(std::int32_t index) {
  if (file_ == nullptr) return false;
  clearSelection();
  if (index < 0 || index >= count_) return false;
  base_ = imageOffsets_[index];
  std::uint8_t header[kHeaderSize];
  if (!seekTo(base_) || readBytes(header, kHeaderSize) < kHeaderSize) {
    return false;
  }
  for (std::int32_t i = 0; i < kTrackCount; ++i) {
    trackOffsets_[i] = readLe32(header + kTrackTableOffset + 4 * i);
  }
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
  if (file_ == nullptr || current_ < 0) return false;
  if (track < 0 || track >= kTrackCount) return false;
  const std::int32_t offset = trackOffsets_[track];
  return offset != 0 && offset <= diskSize_;
}

std::int64_t D88Reader::trackStart(std::int32_t track) const {
  return static_cast<std::int64_t>(base_) + trackOffsets_[track];
}

std::int32_t D88Reader::readSector(std::int32_t track, std::int32_t c,
                                   std::int32_t h, std::int32_t r,
                                   std::int32_t n, std::uint8_t* buffer,
                                   std::int32_t limit) {
  if (!trackUsable(track)) return 0;
  std::int64_t position = trackStart(track);
  for (std::int32_t i = 0;; ++i) {
    std::uint8_t record[kRecordHeaderSize];
    if (!readRecordHeader(position, record)) return 0;
    const std::int32_t count = readLe16(record + kRecordCountOffset);
    const std::int32_t size = readLe16(record + kRecordDataLengthOffset);
    if (count == 0) return 0;
    if (record[0] == c && record[1] == h && record[2] == r && record[3] == n) {
      return readBytes(buffer, size < limit ? size : limit);
    }
    position += kRecordHeaderSize + size;
    if (i == count - 1) return 0;
  }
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
  SectorPosition at = {track, c, h, r};
  std::int32_t done = 0;
  while (done < length) {
    const std::int32_t rest = length - done;
    const std::int32_t step =
        sectorSize < rest ? static_cast<std::int32_t>(sectorSize) : rest;
    if (readSector(at.track, at.c, at.h, at.r, n, buffer + done, step) < step) {
      return done;
    }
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

std::int32_t D88Reader::listSectorIds(std::int32_t track, std::uint8_t* buffer,
                                      std::int32_t bufferLength) {
  if (!trackUsable(track)) return 0;
  std::int64_t position = trackStart(track);
  std::int32_t written = 0;
  for (std::int32_t i = 0; bufferLength - written >= 4; ++i) {
    std::uint8_t record[kRecordHeaderSize];
    if (!readRecordHeader(position, record)) break;
    std::memcpy(buffer + written, record, 4);
    written += 4;
    position += kRecordHeaderSize + readLe16(record + kRecordDataLengthOffset);
    // A count of 0 never matches, so such a record does not end the list.
    if (i == readLe16(record + kRecordCountOffset) - 1) break;
  }
  return written;
}

}  // namespace d88
