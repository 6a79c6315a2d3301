// SPDX-License-Identifier: MIT
// What a file holds, decided once, on evidence, for both tools and the page.
//
// First the definite signatures, from one table: each format's bytes at its
// offset, and where those bytes are short enough to stand in a D88 disk
// name, a check of the fields after them (a header CRC, counts in range). A
// definite signature wins over any structural reading. Then the D88 reading
// and the raw reading are weighed by what the bytes say:
//   - D88: image 0's track table, entry by entry: an entry that points at a
//     record header whose C and H are its track's and whose N is a size code
//     agrees; most of the looked-at entries agreeing is strong evidence, a
//     header that is merely not clearly something else is weak evidence;
//   - raw: a size that is a known geometry's is weak evidence, and a FAT
//     boot sector whose parameter block gives that geometry strong.
// The stronger reading wins; when both are as strong, the call is close,
// and said. The verdict carries what it was decided on, so that d88info
// only puts those facts into words.
#ifndef D88_FORMATS_IDENTIFY_H
#define D88_FORMATS_IDENTIFY_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "d88/d88_reader.h"
#include "formats/disk.h"
#include "formats/raw.h"

namespace formats {

/// What a signature's format is, for what the tools can make of it.
enum class FormatClass {
  kArchive,      // holds files: unpack it first
  kSectorImage,  // sectors, as a D88 image holds them
  kFluxImage,    // a track's bits or flux transitions
  kOther,        // a disk image of other computers
};

/// One format's definite signature.
struct Signature {
  const char* id;    // stable: "imd", "zip"; JSON names the format by it
  const char* name;  // "an ImageDisk (IMD) image"
  FormatClass kind;
  std::int32_t at;      // where its bytes stand
  const char* bytes;    // the bytes, `length` of them
  std::int32_t length;  //
  /// The check of the fields after the bytes, on the file's first
  /// `length` bytes (up to kSignatureBytes) and its size; null: none.
  bool (*check)(const std::uint8_t* start, std::int32_t length,
                std::int64_t size);
  /// Reads the whole file into D88 images; null: named, not read.
  LoadedDisk (*load)(const std::uint8_t* bytes, std::size_t length);
};

/// The bytes of a file's start that the signatures look at: a D88 image
/// header's worth, which the reader's scan has read already.
constexpr std::int32_t kSignatureBytes = 0x2b0;

/// The bytes of a file's start that looksLike() looks at.
constexpr std::int32_t kLookBytes = 4096;

/// The first signature of the table whose bytes and check hold; null when
/// none does.
const Signature* findSignature(const std::uint8_t* start, std::int32_t length,
                               std::int64_t size);

/// How strongly the bytes speak for a reading.
enum class Strength { kNone, kWeak, kStrong };

/// What image 0's header says of the D88 reading.
struct D88Evidence {
  bool headerRead = false;  // the file holds a whole header
  std::int32_t mediaType = -1;
  bool knownMedia = false;
  bool sizeMended = false;    // the reader took another size than the field
  bool weighed = false;       // the table was looked at, entry by entry
  std::int32_t examined = 0;  // usable entries looked at, at most kExamined
  std::int32_t agree = 0;     // of them, pointing at a record of their track
  bool plausible = false;     // the header is not clearly something else
  Strength strength = Strength::kNone;
};

/// The most usable entries looked at: the first tracks of a disk stand in
/// the reader's first read.
constexpr std::int32_t kExamined = 8;

/// What the file's size and start say of the raw reading.
struct RawEvidence {
  const RawGeometry* geometry = nullptr;  // by the size
  bool bootSector = false;                // a FAT boot sector agrees
  Strength strength = Strength::kNone;
};

/// How a file is read.
enum class Reading {
  kD88,      // as the D88 file it is
  kRaw,      // a raw sector image, as the D88 image made from it
  kFormat,   // another format, by its signature's loader
  kArchive,  // an archive: its members are files of their own
  kNotD88,   // none of them: the reader holds the file as it is
};

/// What decided the reading.
enum class DecidedBy {
  kSignature,  // a definite signature
  kEvidence,   // the readings weighed
  kOption,     // --format
  kDefault,    // nothing spoke against the D88 reading, nor for another
};

/// Which readings the command line allows.
enum class FormatChoice {
  kAny,      // decide
  kD88,      // --format=d88: the D88 reading, whatever else the bytes say
  kRaw,      // --format=raw: the raw reading, where the size allows one
  kD88Only,  // --d88-only: D88 files alone; no raw reading, no loader
};

/// The verdict, with what it was decided on.
struct Identification {
  Reading reading = Reading::kNotD88;
  DecidedBy by = DecidedBy::kDefault;
  const Signature* signature = nullptr;
  D88Evidence d88;
  RawEvidence raw;
  bool closeCall = false;  // both readings as strong; the one taken is said
};

/// Weighs the D88 reading of the file `reader` has open (image 0, selected
/// and left unselected after); its table entry by entry where `weigh`,
/// which only a rival reading needs: otherwise a header that is not clearly
/// something else is a D88 image's, as it always was.
D88Evidence d88Evidence(d88::D88Reader& reader, bool weigh);

/// Weighs the raw reading of a file of `size` bytes that starts with
/// `start`.
RawEvidence rawEvidence(const std::uint8_t* start, std::int32_t length,
                        std::int64_t size);

/// The decision, from the signature (or null), the two readings' evidence
/// and what the command line allows.
Identification decide(const Signature* signature, const D88Evidence& d88,
                      const RawEvidence& raw, FormatChoice choice);

/// What the selected image's header says of whether it is one: the facts
/// plausibleImage weighs, which d88info words where it is not.
struct HeaderFacts {
  std::int32_t mediaType = -1;
  bool unknownMedia = false;
  std::uint32_t size = 0;  // as the reader takes it
  bool sizeBelowHeader = false;
  bool sizePastFile = false;  // beyond what the file holds from the image on
  std::int32_t inFile = 0;    // table entries that stand in the file
  std::int32_t outside = 0;   // entries inside the table or past the size
};
HeaderFacts headerFacts(const d88::D88Reader& reader);

/// Whether the selected image of `reader` is plausibly a D88 image, rather
/// than other bytes read as one. An image is taken as one unless its header
/// is clearly something else: no track it lists lies in the file, and its
/// media byte is no known type or its size is smaller than a header or
/// larger than the file; or an unknown media byte, such a size and a track
/// outside the image all at once.
bool plausibleImage(const d88::D88Reader& reader);
bool plausible(const HeaderFacts& facts);

/// How many images the file `reader` has open holds, as both tools count
/// them where no known disk is recognised in it: from image 0 on, each whose
/// header is plausibly an image's (the selection is left empty).
std::int32_t plausibleImageCount(d88::D88Reader& reader);

/// What a file that is read as no disk looks like, by its first bytes and
/// its size: a signature's format, a raw sector image, text. "" when
/// nothing tells.
std::string looksLike(const std::uint8_t* start, std::int32_t length,
                      std::int64_t size);

}  // namespace formats

#endif  // D88_FORMATS_IDENTIFY_H
