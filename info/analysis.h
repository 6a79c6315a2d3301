// SPDX-License-Identifier: MIT
// d88info's one analysis of a D88 file: everything the views show, as plain
// data. The views (text and JSON) only format it; they read no file and
// decide nothing. Every list in it is bounded, whatever the file claims.
#ifndef D88_INFO_ANALYSIS_H
#define D88_INFO_ANALYSIS_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "disks/explain.h"
#include "disks/known_disk.h"
#include "disks/recognition.h"
#include "formats/open_file.h"
#include "info/finding_kinds.h"
#include "info/names.h"

namespace info {

// The fuzz build bounds the analysis far lower (d88::kFuzzBounds).
using d88::kFuzzBounds;

/// Records the summaries of one image may walk, and sector data bytes they
/// may checksum. An ordinary disk needs a few thousand records and under
/// 2 MB; a track of the most records a count can claim fits twice.
constexpr std::int32_t kRecordBudget = kFuzzBounds ? 1 << 11 : 1 << 17;
constexpr std::int64_t kDataBudget =
    kFuzzBounds ? std::int64_t{256} << 10 : std::int64_t{16} << 20;

/// Bytes of an image's content that its checksums may cover: several times
/// the most any floppy disk holds (a 2HD disk, 1.2 to 1.44 MB), and few
/// enough that hashing them costs no more than the summaries' reading.
constexpr std::int64_t kContentBudget =
    kFuzzBounds ? std::int64_t{64} << 10 : std::int64_t{4} << 20;

/// Places of findings kept for each image; every kind keeps its first
/// kFirstPlaces of them within that.
constexpr std::int32_t kPlacesKept = kFuzzBounds ? 120 : 1000;
constexpr std::int32_t kFirstPlaces = 3;

/// Sector ID ranges kept for each track with --sectors.
constexpr std::int32_t kRangesKept = 16;

/// What the images of one file keep in all: places of findings beyond each
/// kind's first kFirstPlaces in each image, and sector ID ranges. Ordinary
/// files keep far less; with them, the report on any file of a few
/// megabytes stays within a few megabytes however many images it holds.
constexpr std::int32_t kFilePlacesKept = kFuzzBounds ? 240 : 4000;
constexpr std::int32_t kFileRangesKept = kFuzzBounds ? 256 : 4096;

/// Something about an image that other D88 readers trip over, or that a
/// user should know: its kind, a plain sentence, and its place.
struct Finding {
  FindingKind kind = FindingKind::kImagePastEnd;
  std::string text;
  std::int32_t track = -1;    // -1: about the image as a whole
  std::int32_t record = -1;   // the first record it concerns, -1: none
  std::int32_t records = -1;  // records its sentence counts, -1: none
};

/// An image's findings: every kind with how many places it has, and the
/// places kept, in the order they were found.
struct Findings {
  std::vector<std::pair<FindingKind, std::int64_t>> counts;  // first seen
  std::vector<Finding> places;
  bool cutShort = false;  // some places are counted but not kept
};

/// Why a sector could not be read whole, or "" (kind) when it could.
using Reason = disks::Reason;

/// What stands where a recognition text should.
struct Probe {
  std::string disk;                       // "program disk", "data disk"
  d88::SectorPosition at = {0, 0, 0, 0};  // the sector the text stands in
  std::int32_t n = 0;
  std::int32_t offset = 0;  // where the text starts in the sector
  std::string expected;     // the text itself
  bool probed = false;
  bool matched = false;
  std::int32_t got = 0;  // bytes the sector gave
  std::string seen;      // the bytes at the text's place, as many as there are
  Reason reason;         // why the sector is missing or short
  std::string text;      // what stands there, as a sentence ("" when matched)
};

/// What becomes of one file of a recognised disk.
using Outcome = disks::Outcome;

/// What d88extract would write for one file of a recognised disk.
struct Cut {
  std::string name;
  std::int32_t length = 0;  // the full length
  Outcome outcome = Outcome::kNotCut;
  std::int32_t bytes = 0;              // bytes it would write
  std::optional<std::uint32_t> crc32;  // of those bytes, when it is cut
  Reason reason;                       // why it is short or not cut
  /// The later image whose file of the same name replaces this one, as
  /// d88extract writes them; -1 when none does.
  std::int32_t replacedBy = -1;
};

/// Records of one cylinder, head and size code in a row: a rising run of
/// sector numbers, or one number repeated.
struct IdRange {
  std::int32_t c = 0, h = 0, n = 0;
  std::int32_t rFirst = 0, rLast = 0;
  std::int32_t records = 0;  // records the range stands for
};

/// A usable track's records, for --sectors.
struct TrackIds {
  std::int32_t track = 0;
  bool summarised = true;  // false: left out (see tracks-unsummarised)
  std::int32_t records = 0;
  std::vector<IdRange> ranges;   // the first kRangesKept
  std::int32_t moreRecords = 0;  // records after those ranges
};

/// The checksums of an image's content: its sectors in logical order, as a
/// raw sector image holds them. Tracks come in table order, and each track's
/// sectors by ascending R (in record order where R repeats); an ID that
/// repeats is taken once, at its first record, which the reader reads.
struct ContentChecksum {
  std::uint32_t crc32 = 0;
  std::string md5, sha1;  // hex; "" where not asked for or refused
  std::int64_t bytes = 0;
  std::int32_t sectors = 0;
};

/// The shape of a regular disk, as a raw sector image of it has it.
struct Geometry {
  std::int32_t cylinders = 0, heads = 0, sectors = 0, sectorBytes = 0;
};

/// One reason an image's content is not that of a raw sector image: a
/// finding's id and its first track, or one of sector-counts-differ,
/// sector-sizes-differ and tracks-missing with a sentence of its own.
struct NotRegular {
  std::string id;
  std::int32_t track = -1;
  std::string text;  // "" where the finding of that id tells
};

/// The content and layout of an image as d88extract's reader reads its
/// bytes, where they differ from those of the disk as meant.
struct AsRead {
  std::optional<ContentChecksum> content;
  std::string contentLeftOut;
  std::optional<Geometry> geometry;  // when regular
};

/// Bytes of a file's images that may be read a second time and mended, to
/// read the disks their quirks stand for: several floppy disks' images.
constexpr std::int64_t kAsMeantBudget =
    kFuzzBounds ? std::int64_t{128} << 10 : std::int64_t{8} << 20;

/// What an image comes to, for a person: whether d88extract would cut the
/// files of a disk it knows whole, and what is lost where it would not.
enum class VerdictState { kWhole, kDamaged, kNotRecognised };
struct Verdict {
  VerdictState state = VerdictState::kNotRecognised;
  std::int32_t files = 0;  // the files of the disk recognised
  std::int32_t whole = 0, cutShort = 0, notCut = 0;
  std::int32_t findingKinds = 0;  // kinds of the image's findings
};

struct Image {
  std::int32_t index = 0;
  std::int64_t offset = 0;
  bool headerRead = false;
  std::string nameBytes;  // up to the first NUL
  ShownName name;
  std::int32_t mediaType = 0;
  std::string mediaName;  // "2D" ... or "" for an unknown type
  bool writeProtected = false;
  std::int32_t writeProtect = 0;  // the byte itself
  std::uint32_t sizeField = 0;    // as the header holds it
  std::int32_t sizeTaken = 0;     // as the reader takes it (the field, mended)
  std::optional<std::int32_t> sizeAsRead;  // the reader's view, if it differs
  std::int64_t fileHolds = -1;  // bytes of the file from the image's start
  std::int32_t tracksPresent = 0;
  std::int32_t tracksUsable = 0;
  std::int32_t tracksSummarised = 0;       // usable tracks within the budget
  std::optional<std::uint32_t> dataCrc32;  // all sector data summarised
  std::int64_t dataBytes = 0;
  // The content checksums: absent where the content would be more than they
  // may cover, which contentLeftOut then tells.
  std::optional<ContentChecksum> content;
  std::string contentLeftOut;
  std::optional<Geometry> geometry;    // when the content is regular
  std::vector<NotRegular> notRegular;  // why it is not, first of each kind
  /// Quirks of known writers (findings name them) are mended: the content
  /// and layout are those of the disk as meant, and asRead is d88extract's
  /// reading of the bytes where it differs.
  bool readAsMeant = false;
  std::optional<AsRead> asRead;
  Findings findings;
  disks::DiskKind kind = disks::DiskKind::kNone;
  Probe program, data;
  std::vector<Cut> cuts;
  // What its cuts would replace of the files earlier images of the file
  // would write, as d88extract warns of it.
  std::vector<std::string> replaces;
  Verdict verdict;
  bool sectorsListed = false;  // --sectors: `sectors` is the list, even empty
  std::vector<TrackIds> sectors;  // with --sectors only
};

struct FileReport {
  std::string path;          // as given
  std::string member;        // the archive member's name; "" for a file
  std::string shownPath;     // escaped, for text and messages: "game.zip:
                             // DISK1.D88" for a member
  std::string archiveError;  // an archive that cannot be read: why
  bool pathIsUtf8 = true;
  bool opened = false;
  int openError = 0;  // errno when it did not open
  std::int64_t size = -1;
  /// A D88 file, a raw sector image or another format read as the images
  /// made from it, or none; then notD88 says so and there are no images.
  formats::Reading kind = formats::Reading::kD88;
  std::string notD88;
  std::optional<formats::RawGeometry> raw;
  /// What the file was taken for, and on what evidence.
  formats::Identification identified;
  /// What the format's loader noticed, each a sentence.
  std::vector<std::string> formatNotes;
  /// Findings of the file rather than of an image: raw-sector-image, and
  /// trailing-data for the bytes after the last plausible image, which are
  /// not an image.
  Findings findings;
  std::int64_t trailingOffset = -1;  // where the trailing data starts, if any
  std::int64_t trailingLength = -1;  // how long it is; -1 when not known
  std::vector<Image> images;
  int ioError = 0;  // the first read error, 0 when none
};

/// What an analysis works out beyond what every view shows: the sector IDs
/// of every track (--sectors), and the content's MD5, which only JSON shows
/// and which costs more than the rest of a disk's analysis.
struct Depth {
  bool listSectors = false;
  bool contentMd5 = true;
  formats::FormatChoice choice = formats::FormatChoice::kAny;
};

/// Reads the file at `path` through the extractor's reader and recognition,
/// and hands `each` its report: one, or for an archive one for each member
/// that holds a disk image (or one that says none does), each as soon as it
/// is made.
void analyseFile(const std::string& path, Depth depth,
                 const std::function<void(const FileReport&)>& each);

/// The first report analyseFile hands on.
FileReport analyse(const std::string& path, Depth depth);

}  // namespace info

#endif  // D88_INFO_ANALYSIS_H
