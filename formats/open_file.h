// SPDX-License-Identifier: MIT
// The front door: a file given to either tool, or the page, is opened here
// and read as what it holds (formats/identify.h): a D88 file as it is, a
// raw sector image or another format as the D88 images made from it in
// memory, so that the one reader reads them all; an archive as the files
// it holds, each then opened here as a file of its own.
#ifndef D88_FORMATS_OPEN_FILE_H
#define D88_FORMATS_OPEN_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "formats/archive.h"
#include "formats/identify.h"

namespace formats {

struct OpenedDiskFile {
  bool opened = false;
  int error = 0;  // errno when not opened
  FormatChoice choice = FormatChoice::kAny;
  Identification identified;
  /// How the reader holds the file: identified.reading, or kNotD88 where
  /// a loader refused the file or a read failed.
  Reading kind = Reading::kNotD88;
  std::string looksLike;  // for kNotD88: as looksLike() says
  std::string refusal;    // for kNotD88: why a signature's loader refused
  /// For kFormat: what the loader noticed, each a sentence.
  std::vector<std::string> notes;
  /// For kArchive: its members, each to be opened with openDiskMember; the
  /// reader is closed. archive.error says why an archive cannot be read.
  ArchiveContents archive;
  std::int64_t fileSize = -1;  // of the file itself
};

/// Opens `path` with `reader` and reads it as what it holds, as far as
/// `choice` allows; a file that is no disk of any kind is left open as it
/// is, for the reader to read as it always has.
OpenedDiskFile openDiskFile(d88::D88Reader& reader, const char* path,
                            FormatChoice choice);

/// Opens an archive's member, as openDiskFile opens a file: a member that
/// is another archive is no disk (archives are opened once, with their
/// nested ones, by openDiskFile). It stands for the archive's file, which
/// `identity` names.
OpenedDiskFile openDiskMember(d88::D88Reader& reader,
                              std::vector<std::uint8_t> bytes,
                              const d88::FileIdentity& identity,
                              FormatChoice choice);

/// The reading `--format=NAME` asks for: "d88" or "raw". False for any other
/// name.
bool formatChoiceNamed(const std::string& name, FormatChoice& choice);

/// "not a D88 file", with what it looks like when anything tells.
std::string notD88Text(const OpenedDiskFile& file);

/// "read as a raw sector image of 2D, ...", "read as an ImageDisk (IMD)
/// image": how a file that is not a D88 file was read; "" for a D88 file.
std::string readAsText(const OpenedDiskFile& file);

/// "cannot read the ZIP archive: ..." for an archive that cannot be read;
/// "" otherwise.
std::string archiveErrorText(const OpenedDiskFile& file);

}  // namespace formats

#endif  // D88_FORMATS_OPEN_FILE_H
