// SPDX-License-Identifier: MIT
// Reader for D88 floppy-disk image files.
//
// A D88 file is a plain sequence of disk images laid back to back. Nothing
// marks the end of the sequence: it ends where fewer than a header's worth of
// bytes remain, or after 64 images. Every number is little-endian.
//
// Image header, 0x2b0 (688) bytes, at the start of each image:
//   0x00-0x0f  disk name, padded with NUL bytes (may fill all 16 bytes)
//   0x10-0x19  reserved
//   0x1a       write protection (0x10 protected, 0x00 not)
//   0x1b       media type (0x00 2D, 0x10 2DD, 0x20 2HD, 0x30 1D, 0x40 1DD)
//   0x1c-0x1f  image size in bytes, header included; the next image's header
//              follows at this distance, and no track may start beyond it;
//              a size that cannot be right (below 0x2b0, or ending just
//              where the image's last track starts, in a file that holds
//              that track, whose first record is of that track) is taken
//              as the end of that track's records, as the writers that left
//              it 0 or short meant
//   0x20-0x2af offsets of each track's first sector record, 164 x 4 bytes,
//              counted from the start of this header; 0 means "no track"
//
// A track is a sequence of sector records, each a 16-byte record header
// followed at once by the sector's data:
//   0x00       C, cylinder
//   0x01       H, head
//   0x02       R, sector number
//   0x03       N, size code: 128 << N bytes (N = 1 is a 256-byte sector)
//   0x04-0x05  number of sector records in this track
//   0x06       density (0x00 double, MFM; 0x40 single, FM)
//   0x07       deleted-data mark (0x10 deleted)
//   0x08       status the controller gave when the disk was read (0 good)
//   0x09-0x0d  reserved
//   0x0e-0x0f  number of data bytes that follow this record header
//
// Quirks that real images have and that the reader accepts: sectors stand in
// any order within a track (interleave), a track may hold fewer records than
// its neighbours, and absent tracks have offset 0. Numbers taken from the file
// are only claims: every position is computed in 64 bits and checked before
// the file is asked for it, so a damaged or hostile image gives short results,
// never a crash.
//
// The file is read through a fixed window: one positioned read brings in up
// to kWindowSize bytes, record headers and sector data are parsed in memory,
// and the window moves only when a walk leaves it. A read takes what the
// operation is expected to need, never past the selected image's end: a
// lookup or a run on a track whose room (from its start to the next track's)
// fits the window the whole room, so that each track is one read; on a
// longer track a lookup the records up to its sector as an ordinary track
// lays them out, a run its sectors; a listing as much as a window holds. A
// walk that begins where the window ends (the next track of a disk whose
// tracks lie in order, as a run of files over them reads them) reads on over
// whole rooms, a quarter window, so that consecutive tracks cost few reads;
// a walk that runs on off the window's end reads twice as far as the last
// read, so that a long run or a listing of every track costs few reads, and
// keeps what it walked of its track; a read that follows on from the window
// keeps all it holds. The window is kept from one operation to the next
// while the same file stays open (it is emptied by open() and close()), so
// consecutive lookups on one track read it once. The image scan keeps each
// header it reads (at most 64 of 688 bytes), so that a selection reads
// nothing; the window and those headers are all the memory the reader
// keeps, whatever the file claims.
//
// Every walk over a track's records, by lookups, runs and listings alike,
// steps with one cursor and stops by the same two rules: a lookup ends at a
// record whose record count is 0 (no index can reach it), and every walk
// ends after the record whose index is its record count less one. A run
// answers with its stop (readRun): the lookup of the sector where it broke
// off is made by the run's own walk, from where that walk stands.
#ifndef D88_D88_READER_H
#define D88_D88_READER_H

#include <cstdint>
#include <vector>

#include "d88/byte_order.h"
#include "d88/input_file.h"

namespace d88 {

constexpr std::int32_t kHeaderSize = 0x2b0;
constexpr std::int32_t kNameOffset = 0x00;
constexpr std::int32_t kNameLength = 16;
constexpr std::int32_t kWriteProtectOffset = 0x1a;
constexpr std::int32_t kMediaTypeOffset = 0x1b;
constexpr std::int32_t kDiskSizeOffset = 0x1c;
constexpr std::int32_t kTrackTableOffset = 0x20;
constexpr std::int32_t kTrackEntrySize = 4;
constexpr std::int32_t kTrackCount = 164;

/// Whether this is the fuzz build (FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION,
/// as libFuzzer's builds name it). It bounds its work far lower: a file of
/// 8 images, not 64, and the inspector's budgets a fraction of their size,
/// so that an input that reaches the bounds costs the fuzzer a millisecond
/// or two and the fuzzer reaches every bound often. The same code runs at
/// each bound; messages name whichever bound is built in.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr bool kFuzzBounds = true;
#else
inline constexpr bool kFuzzBounds = false;
#endif
constexpr std::int32_t kMaxImages = kFuzzBounds ? 8 : 64;

/// Older tools wrote a table of 160 entries, and their first track starts
/// where it ends, at 0x2a0: entries 160-163 are then that track's first
/// record header.
constexpr std::int32_t kShortTableTracks = 160;
constexpr std::int32_t kShortTableEnd =
    kTrackTableOffset + kTrackEntrySize * kShortTableTracks;

/// Media type bytes, and the write-protect byte of a protected image.
constexpr std::int32_t kMedia2D = 0x00;
constexpr std::int32_t kMedia2DD = 0x10;
constexpr std::int32_t kMedia2HD = 0x20;
constexpr std::int32_t kMedia1D = 0x30;
constexpr std::int32_t kMedia1DD = 0x40;
constexpr std::int32_t kWriteProtected = 0x10;

/// Whether `mediaType` is a media byte D88 files use.
constexpr bool knownMedia(std::int32_t mediaType) {
  return mediaType == kMedia2D || mediaType == kMedia2DD ||
         mediaType == kMedia2HD || mediaType == kMedia1D ||
         mediaType == kMedia1DD;
}

/// Whether media of type `mediaType` has one side: 1D and 1DD.
constexpr bool singleSided(std::int32_t mediaType) {
  return mediaType == kMedia1D || mediaType == kMedia1DD;
}

constexpr std::int32_t kRecordHeaderSize = 16;
constexpr std::int32_t kRecordCountOffset = 0x04;
constexpr std::int32_t kDensityOffset = 0x06;
constexpr std::int32_t kDeletedOffset = 0x07;
constexpr std::int32_t kStatusOffset = 0x08;
constexpr std::int32_t kRecordDataLengthOffset = 0x0e;

/// The density byte of a record in single density (FM).
constexpr std::int32_t kSingleDensity = 0x40;

/// The deleted-data byte of a record read with a deleted-data mark.
constexpr std::int32_t kDeletedData = 0x10;

/// Status bytes that dumping tools write, as the floppy controller (uPD765)
/// reported the read: good, a deleted-data mark met, an ID field's CRC
/// error, a data field's CRC error, no ID address mark, no data address
/// mark.
constexpr std::int32_t kStatusGood = 0x00;
constexpr std::int32_t kStatusDeletedMark = 0x10;
constexpr std::int32_t kStatusIdCrcError = 0xa0;
constexpr std::int32_t kStatusDataCrcError = 0xb0;
constexpr std::int32_t kStatusNoAddressMark = 0xe0;
constexpr std::int32_t kStatusNoDataMark = 0xf0;

/// Whether a record header at file position `position` stands within a
/// track's room that ends at `end`: the rule by which listLaidOut takes
/// records.
constexpr bool headerWithin(std::int64_t position, std::int64_t end) {
  return position + kRecordHeaderSize <= end;
}

/// Bytes at file positions below this can be read: files up to 2 GiB - 1.
constexpr std::int64_t kMaxPosition = INT32_MAX;

/// Bytes one read brings in: any one record, header and the largest data a
/// record can claim, fits, and a 2D or 2HD track many times over.
constexpr std::int32_t kWindowSize = 0x11000;

/// More records than any record count can claim: a lookup looks for the
/// sector its walk did not reach among the records laid out past the walk's
/// end up to this index, and a listing of any track whose count is honest
/// has room enough.
constexpr std::int32_t kMaxLaidOut = 65536;

/// Where a run of sectors stands: a track index and the C, H, R of a sector.
struct SectorPosition {
  std::int32_t track, c, h, r;
};

/// One sector record's header as the file holds it, and where it stands.
struct RecordInfo {
  std::int64_t position = 0;  // file offset of the 16-byte record header
  std::uint8_t c = 0, h = 0, r = 0, n = 0;
  std::uint16_t count = 0;  // records in the track, as this record says
  std::uint8_t density = 0;
  std::uint8_t deleted = 0;
  std::uint8_t status = 0;
  std::uint16_t dataLength = 0;
};

/// Why a lookup of a sector gives what it gives. The tools name each status
/// but kFound, and put it in a sentence (disks/explain.h).
enum class LookupStatus {
  kFound,                // the sector holds all that was wanted
  kNoImage,              // no image is selected
  kTrackOutsideTable,    // the track index is not 0-163
  kTrackAbsent,          // the track's table entry is 0
  kTrackBeyondImage,     // the track starts past the image's size
  kTrackBeforeFile,      // the track starts before the file's start
  kTrackBeyondFile,      // the track starts at or past the file's end
  kWalkEndsAtCount,      // the sector stands after the record the track's
                         // record count makes the last
  kWalkEndsAtCountZero,  // the sector stands after a record whose count is 0
  kNoSuchId,             // no record of the track's room has that ID
  kFileEndsInTrack,      // the file ends inside the track, before the
                         // walk does
  kBeyondReach,          // the walk or the sector runs on past kMaxPosition
  kReadError,            // the system failed a read
  kDataLengthZero,       // the sector's record has no data
  kDataShort,            // it has fewer data bytes than were wanted
  kFileEndsInSector,     // the file ends inside the sector's data
};

/// What lookUpSector, or a run where it stopped (RunStop), found out.
struct SectorLookup {
  LookupStatus status = LookupStatus::kNoImage;
  /// The sector's record: the one a lookup takes, or for the two kWalkEnds
  /// statuses the first with its ID past the walk's end. -1: none.
  std::int32_t recordIndex = -1;
  RecordInfo record;
  /// For the two kWalkEnds statuses, the record at which the walk ended.
  std::int32_t walkEndIndex = -1;
  RecordInfo walkEnd;
  /// Records the walk took; for kFileEndsInTrack, the index at which the
  /// file ran out of record headers.
  std::int32_t recordsWalked = 0;
  /// Data bytes of the sector the file holds, at most `wanted`: what
  /// readSector with a limit of `wanted` gives.
  std::int32_t available = 0;
  /// For kReadError, the errno value.
  int error = 0;
  /// Where the sector's track stands, for the sentence that says why: its
  /// table entry (0 outside the table), its start in the file (-1 when it
  /// is not usable), the image's size and the file's (-1 when closed or a
  /// device).
  std::int32_t trackEntry = 0;
  std::int64_t trackPosition = -1;
  std::int32_t diskSize = 0;
  std::int64_t fileSize = -1;
};

/// Where a run of sectors stopped, and why, as the run's own walk found it
/// while it stood on the track: what readRun answers beside its bytes.
struct RunStop {
  /// The sector the run could not read whole; after a whole run, the sector
  /// after its last.
  SectorPosition at = {0, 0, 0, 0};
  /// The data bytes the run wanted of that sector: its size, or the rest of
  /// the run where that is less. 0 after a whole run.
  std::int32_t wanted = 0;
  /// What lookUpSector of that sector with `wanted` says, made by the run's
  /// walk where it stopped, not by a second walk from the track's start.
  /// Status kFound after a whole run.
  SectorLookup lookup;
};

/// Reads the images of one D88 file. It never prints: every operation answers
/// with a success flag or a count of bytes, 0 meaning nothing was found.
///
/// Sector IDs (C, H, R, N) are passed as separate integers and compared with
/// the record's bytes as values 0-255. A track index (0-163) is passed beside
/// them and is not derived from them.
///
/// A read that fails for a reason other than the end of the file looks like
/// the end of the data to the operation that made it; ioError() tells the
/// two apart.
class D88Reader {
 public:
  D88Reader() = default;
  D88Reader(const D88Reader&) = delete;
  D88Reader& operator=(const D88Reader&) = delete;

  /// Opens `path` (UTF-8 on every system) for binary reading and indexes its
  /// images. A file that is already open is closed first. Returns false,
  /// leaving the reader closed and errno telling why, when the file cannot be
  /// opened or cannot be read by position (a directory, a FIFO, a socket, a
  /// terminal); the open never blocks. Returns true also when no image is
  /// found. With a null `path`, closes the file and resets the reader; returns
  /// true.
  bool open(const char* path);

  /// Opens a D88 file made in memory, `bytes`, that stands for the file
  /// `identity` names (a raw sector image read as one D88 image), and
  /// indexes its images as open() does.
  void openMemory(std::vector<std::uint8_t> bytes,
                  const FileIdentity& identity);

  /// Closes the file, if one is open, and resets the reader.
  void close();

  /// Number of images found by `open`, 0 to 64.
  std::int32_t imageCount() const { return count_; }

  /// Makes image `index` (0-based, in file order) the selected image.
  /// On failure nothing is selected and no track can be read.
  bool selectImage(std::int32_t index);

  /// Sector numbers at which a run of sectors continues on its next track
  /// (`first`) and after which it moves on (`last`). Stored unchecked.
  void setSectorRange(std::int32_t first, std::int32_t last);

  /// Index of the selected image, -1 when none is selected.
  std::int32_t currentImage() const { return current_; }
  /// Name of the selected image: its header's raw bytes up to the first NUL,
  /// at most 16 of them, "" when none is selected. Not checked or decoded:
  /// most disks name themselves in ASCII or Shift_JIS (code page 932).
  const char* diskName() const { return name_; }
  /// Media type byte of the selected image, -1 when none is selected.
  std::int32_t mediaType() const { return mediaType_; }
  /// Write-protect byte of the selected image, -1 when none is selected.
  std::int32_t writeProtect() const { return writeProtect_; }
  /// Size of the selected image, 0 when none is selected: its header's size
  /// field, unless that cannot be right (see sizeMended()).
  std::int32_t diskSize() const { return diskSize_; }
  /// The size field as the selected image's header holds it, 0 when none is
  /// selected.
  std::int32_t sizeField() const { return sizeField_; }
  /// Whether the selected image's size is not its size field but the end of
  /// its last track: the field is below a header's size (0, say), or ends
  /// just where the image's last track starts, and the file holds that
  /// track, whose first record has its C and H. The image then ends, and the
  /// next one starts, where its last track's records end.
  bool sizeMended() const { return current_ >= 0 && diskSize_ != sizeField_; }
  /// File offset of image `index`'s header, -1 when there is no such image.
  std::int32_t imageOffset(std::int32_t index) const;
  /// Track `track`'s entry in the selected image's track table; 0 (absent)
  /// for an index outside 0-163.
  std::int32_t trackOffset(std::int32_t track) const;
  /// Whether track `track` of the selected image can be read: it is present
  /// and starts within the image's size.
  bool trackUsable(std::int32_t track) const;

  /// Copies up to `length` bytes (at most kWindowSize) of the open file at
  /// `position` into `buffer`: what a caller that tells files apart looks
  /// at, served by the reads the scan made where they hold it (a header the
  /// scan kept, or the window). Returns the bytes copied, fewer where the
  /// file ends first.
  std::int32_t readBytes(std::int64_t position, std::uint8_t* buffer,
                         std::int32_t length);

  /// The open file's size in bytes; -1 when closed or for a device.
  std::int64_t fileSize() const { return file_.size(); }
  /// What names the open file on its device, to tell it from other files.
  const FileIdentity& fileIdentity() const { return file_.identity(); }

  /// The first I/O error since `open` (an errno value), 0 when none: a read
  /// the system failed, or a position past what the reader can address in a
  /// file that holds bytes there (EOVERFLOW). The end of the file is not an
  /// error.
  int ioError() const { return ioError_; }

  /// The records that walks over tracks (lookups, runs, listings and the
  /// explanations of lookups) have taken since `open`: the work the file
  /// has cost, for a caller that bounds it.
  std::int64_t recordsWalked() const { return walked_; }

  /// Reads the sector with ID (c, h, r, n) of track `track` into `buffer`,
  /// at most `limit` bytes. Returns the number of bytes placed in `buffer`:
  /// the sector's data length or `limit`, whichever is smaller, less what the
  /// file did not hold; 0 when the track is not usable or holds no such sector.
  std::int32_t readSector(std::int32_t track, std::int32_t c, std::int32_t h,
                          std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                          std::int32_t limit);

  /// Reads `length` bytes of consecutive sectors of size code `n` from sector
  /// (c, h, r) of track `track` on, stepping to the next track after sector
  /// number `lastSector` (head 0 to head 1 of the same cylinder, head 1 to
  /// head 0 of the next). Returns the bytes read, a whole number of sectors
  /// (or `length`): a missing or short sector ends the run. When `stoppedAt`
  /// is given, it is set to where the run stopped: the sector it could not
  /// read whole, or after a whole run the sector after its last.
  std::int32_t readSectors(std::int32_t track, std::int32_t c, std::int32_t h,
                           std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                           std::int32_t length,
                           SectorPosition* stoppedAt = nullptr);

  /// Reads as readSectors does, and sets `stop` to where the run stopped,
  /// the bytes it wanted there and the reader's lookup of that sector, all
  /// from the walk the run made: a short run is explained without walking
  /// its track again.
  std::int32_t readRun(std::int32_t track, std::int32_t c, std::int32_t h,
                       std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                       std::int32_t length, RunStop* stop);

  /// The sector after `at` in a run: the next R, or after sector number
  /// `lastSector` the `firstSector` of the next track.
  SectorPosition nextSector(SectorPosition at) const;

  /// Writes the ID (C, H, R, N) of each record of track `track`, in record
  /// order, four bytes each, as many as fit in `bufferLength` bytes. Returns
  /// the number of bytes written; 0 when the track is not usable.
  std::int32_t listSectorIds(std::int32_t track, std::uint8_t* buffer,
                             std::int32_t bufferLength);

  /// The records listSectorIds lists, with their whole headers and places,
  /// at most `capacity` of them. Returns how many were stored.
  std::int32_t listRecords(std::int32_t track, RecordInfo* records,
                           std::int32_t capacity);

  /// The records laid out from track `track`'s start, whatever their counts
  /// say, as long as each header ends by file position `end`; at most
  /// `capacity` of them. Returns how many were stored. This is the track as
  /// it stands in the file, to set beside what the reader's walk takes.
  std::int32_t listLaidOut(std::int32_t track, std::int64_t end,
                           RecordInfo* records, std::int32_t capacity);

  /// The position where track `track` starts in the file, -1 when it is not
  /// usable.
  std::int64_t trackPosition(std::int32_t track) const;

  /// Where the room of usable track `track` ends: at the next usable track's
  /// start above its own, or at the image's end. -1 when it is not usable.
  std::int64_t trackRoomEnd(std::int32_t track) const;

  /// Looks up the sector with ID (c, h, r, n) of track `track` as
  /// readSector does, and says why it gives what it gives: kFound when the
  /// sector holds `wanted` data bytes and the file holds them; otherwise the
  /// reason. Where readSector(..., limit) gives 0, a lookup with `wanted`
  /// equal to `limit` says why; where it gives fewer than `limit`, too.
  SectorLookup lookUpSector(std::int32_t track, std::int32_t c, std::int32_t h,
                            std::int32_t r, std::int32_t n,
                            std::int32_t wanted);

  /// Reads the data of a record that listRecords gave, at most `limit`
  /// bytes; fewer where the file ends inside it. Reading the records of a
  /// listing in turn reads the file once, a window at a time.
  std::int32_t readRecordData(const RecordInfo& record, std::uint8_t* buffer,
                              std::int32_t limit);

 private:
  struct TrackWalk;
  class Cursor;

  // The bytes of the file that the last read brought in.
  class Window {
   public:
    // Up to `length` (at most kWindowSize) bytes at `position`, reading
    // `ask` bytes (at least `length`, at most kWindowSize) there when they
    // are not all held, and keeping the held bytes from `keep` on before
    // them where there is room; `got` tells how many the file has there.
    // Null, with `got` 0, when the read fails.
    const std::uint8_t* at(InputFile& file, std::int64_t position,
                           std::int32_t length, std::int32_t ask,
                           std::int64_t keep, std::int32_t& got);
    void clear();
    std::int64_t end() const { return start_ + length_; }
    // Bytes the last read asked for.
    std::int32_t lastRead() const { return lastRead_; }
    // The `length` bytes at `position` when all of them are held, else null:
    // the walk's fast path, one compare a record.
    const std::uint8_t* held(std::int64_t position, std::int32_t length) const {
      return position >= start_ && position + length <= start_ + length_
                 ? bytes_ + (position - start_)
                 : nullptr;
    }

   private:
    std::int64_t start_ = 0;
    std::int32_t length_ = 0;
    std::int32_t lastRead_ = 0;
    bool atEnd_ = false;  // the file ends where the window does
    std::uint8_t bytes_[kWindowSize];
  };

  // How the last fetch or copy ended when it gave less than it was asked.
  enum class Shortfall {
    kNone,
    kBeforeFile,  // the position is below 0
    kFileEnds,
    kBeyondReach,
    kReadError
  };

  void clearSelection();
  void noteError(int error);
  // Reads exactly kHeaderSize bytes at `position`.
  bool readHeader(std::int64_t position, std::uint8_t* header);
  // The end of the last room of the selected image that ends by `limit`,
  // -1 when none does.
  std::int64_t roomBoundBy(std::int64_t limit) const;
  // `length` bytes (at most kWindowSize) at `position`; null where the file
  // ends first, the position is out of reach or the read fails. A read
  // brings in the bytes up to `readTo` too, and keeps those from `keep`
  // (where a walk began) on that the window holds, so that the next walk
  // from there finds them; 0 and -1: nothing more.
  const std::uint8_t* fetch(std::int64_t position, std::int32_t length,
                            std::int64_t readTo = 0, std::int64_t keep = -1) {
    // What the window holds was within reach when it was read.
    if (const std::uint8_t* held = window_.held(position, length)) {
      shortfall_ = Shortfall::kNone;
      return held;
    }
    return fetchAnew(position, length, readTo, keep);
  }
  const std::uint8_t* fetchAnew(std::int64_t position, std::int32_t length,
                                std::int64_t readTo, std::int64_t keep);
  // Up to `length` bytes (at most kWindowSize) at `position`, as many as
  // the file holds within reach (`got`); shortfall_ says why there are
  // fewer.
  const std::uint8_t* bytesAt(std::int64_t position, std::int32_t length,
                              std::int32_t& got, std::int64_t readTo = 0,
                              std::int64_t keep = -1);
  // How many bytes a read at `position` brings in for `length` (at most
  // kWindowSize, within reach) and the operation's `readTo`, for a walk that
  // began at `keep`.
  std::int32_t readLength(std::int64_t position, std::int32_t length,
                          std::int64_t readTo, std::int64_t keep) const;
  // Where a walk of track `track` expects to end: after `records` records
  // of size code `n`, within the track's room.
  std::int64_t expectedEnd(std::int32_t track, std::int64_t records,
                           std::int32_t n) const;
  // Copies up to `length` bytes (at most kWindowSize) at `position` into
  // `out`; fewer where the file ends first.
  std::int32_t copyOut(std::int64_t position, std::uint8_t* out,
                       std::int32_t length);
  // Whether [position, position + length) can be read; notes EOVERFLOW when
  // it reaches past kMaxPosition into bytes the file holds.
  bool inRange(std::int64_t position, std::int64_t length);
  std::int32_t readFound(TrackWalk& walk, std::int32_t r, std::uint8_t* buffer,
                         std::int32_t limit);
  // The run of readSectors on `walk`: the bytes read, with `at` the sector
  // it stopped at and `wanted` the bytes it wanted there.
  std::int32_t runSectors(TrackWalk& walk, std::int32_t n, std::uint8_t* buffer,
                          std::int32_t length, SectorPosition& at,
                          std::int32_t& wanted);
  // A lookup on track `track` before any walk: where the track stands, and
  // status kFound when it can be walked.
  SectorLookup trackLookup(std::int32_t track) const;
  // Fills `lookup` for sector `at` from `walk`, a walk of its track that
  // has looked for it (or now does) and stands where that left it.
  void lookUpIn(SectorLookup& lookup, TrackWalk& walk, const SectorPosition& at,
                std::int32_t n, std::int32_t wanted);
  void explainWalkEnd(SectorLookup& lookup, const Cursor& walk,
                      const SectorPosition& at, std::int32_t n);
  void explainData(SectorLookup& lookup, std::int32_t wanted);
  void scanImages();
  // The size of the image whose header at `base` is `header`, with size
  // field `field`: the field, or as sizeMended() says the end of its last
  // track.
  std::int32_t mendedSize(std::int64_t base, const std::uint8_t* header,
                          std::int32_t field);
  std::int64_t trackStart(std::int32_t track) const;
  void findRoomEnds();

  InputFile file_;
  int ioError_ = 0;
  std::int64_t walked_ = 0;
  Shortfall shortfall_ = Shortfall::kNone;
  int lastError_ = 0;  // the errno of the last failed read
  std::int32_t current_ = -1;
  std::int32_t count_ = 0;
  std::int32_t firstSector_ = 1;
  std::int32_t lastSector_ = 16;
  std::int32_t imageOffsets_[kMaxImages] = {};
  std::int32_t sizeFields_[kMaxImages] = {};  // as each header holds it
  std::int32_t imageSizes_[kMaxImages] = {};  // as the scan took it
  std::int32_t diskSize_ = 0;
  std::int32_t sizeField_ = 0;
  std::int32_t base_ = 0;
  std::int32_t trackOffsets_[kTrackCount] = {};
  std::int64_t roomEnds_[kTrackCount] = {};  // of usable tracks, on selection
  // The distinct room ends of the selected image's usable tracks, ascending.
  std::int64_t roomBounds_[kTrackCount] = {};
  std::int32_t roomBoundCount_ = 0;
  // The headers the scan read, kHeaderSize bytes an image, in file order.
  std::vector<std::uint8_t> headers_;
  std::int32_t mediaType_ = -1;
  std::int32_t writeProtect_ = -1;
  char name_[kNameLength + 1] = {};
  Window window_;
};

}  // namespace d88

#endif  // D88_D88_READER_H
