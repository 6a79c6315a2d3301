// SPDX-License-Identifier: MIT
#include "extract/extract.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "d88/version.h"
#include "disks/explain.h"
#include "disks/file_lists.h"
#include "disks/known_disk.h"
#include "disks/recognition.h"
#include "disks/replaced_files.h"
#include "extract/messages.h"
#include "formats/open_file.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/options.h"
#include "platform/shown_text.h"

namespace extract {

using disks::DiskKind;
using disks::FileCut;
using disks::Recognition;
using platform::format;

// Runs the extractor: it parses the options, opens the image file and, for each image recognised,
// reads the disk's listed sector runs and writes them out one file at a time. extractMain drives
// these steps and cutFile handles one file; both share the Run object, this buffer and theReader
// instead of passing them along. The reader's I/O error is looked at after the open, after each
// recognition and after each cut, and it ends the run.
std::uint8_t transferBuffer[kTransferBufferSize];
d88::D88Reader theReader;

namespace {

constexpr char kUsage[] = "Usage: %s [d88file]\n";
constexpr char kProgram[] = "d88extract";
// --help begins with the usage line, as a wrong command line shows it, and
// then the same with its options.
constexpr char kHelp[] =
    "Usage: %s [d88file]\n"
    "  or:  %s [OPTION]... d88file\n"
    "Cut the files of two known disks out of a D88 floppy-disk image file:\n"
    "DRIVER (4096 bytes) from the program disk, VOICE (768 bytes) and MUS00\n"
    "to MUS24 from the data disk. Other images in the file are passed over.\n"
    "\n"
    "  -C, --directory=DIR  write the files into DIR (made if missing)\n"
    "                       instead of the current directory\n"
    "  -v, --verbose        say why a file is short or not cut, why the image\n"
    "                       did not open, when it is no D88 file, and when\n"
    "                       nothing was recognised (always said on a "
    "terminal)\n"
    "      --d88-only       read only D88 files, not raw sector images (.2d)\n"
    "                       nor other formats\n"
    "      --format=FMT     read the file as FMT, d88 or raw, whatever its\n"
    "                       bytes look like\n"
    "      --strict         tell by the exit status what was cut (below)\n"
    "      --encoding=ENC   the messages' encoding in a file or pipe: cp932\n"
    "                       (Shift_JIS, the default) or utf-8\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "  --                   end the options; the rest is the image\n"
    "\n"
    "What the file is, is decided by its bytes: a definite signature first\n"
    "(IMD, TeleDisk, DSK, NFD, FDI, DIM, HFE, MFI, SCP are read as their\n"
    "disks; ZIP, LZH, 7z, tar, gzip, bzip2 and xz archives as the disks they\n"
    "hold), then a D88 track table that agrees with its\n"
    "records against the exact size of a raw sector image (2D, 2DD, 2HD, 2HC,\n"
    "1D) and its boot sector.\n"
    "A file of the same name is replaced only once the new one is complete.\n"
    "One image a run; for several, see \"Several images\" in the manual.\n"
    "Messages are Shift_JIS in a file or pipe, readable text on a terminal.\n"
    "Exit status: 0 after a pass over the file, 1 on any error.\n"
    "With --strict: 0 when every file of every recognised disk was cut whole,\n"
    "3 when no disk was recognised, 4 when a file was not cut or cut short;\n"
    "1 on any error, as without it.\n";

enum OptionId {
  kDirectory,
  kVerbose,
  kD88Only,
  kFormat,
  kEncoding,
  kStrict,
  kHelpOption,
  kVersion
};

const platform::OptionSpec kOptions[] = {
    {kDirectory, 'C', "directory", true}, {kVerbose, 'v', "verbose", false},
    {kD88Only, 0, "d88-only", false},     {kFormat, 0, "format", true},
    {kEncoding, 0, "encoding", true},     {kStrict, 0, "strict", false},
    {kHelpOption, 'h', "help", false},    {kVersion, 'V', "version", false},
};

// What one run of the tool shares between its steps.
struct Run {
  platform::ConsoleStream out{stdout};
  platform::ConsoleStream err{stderr};
  platform::Messages messages{kProgram, out, err};
  std::string directory;  // where files go; "" for the current directory
  // The readings the command line allows.
  formats::FormatChoice choice = formats::FormatChoice::kAny;
  bool strict = false;               // the exit status tells what was cut
  platform::OutputDirectory output;  // that directory, opened once
  bool writeFailed = false;
  bool cutIncomplete = false;  // a file not cut or cut short
};

Run& run() {
  // Built on first use and kept for the whole process. extractMain resets it through restart, so a
  // second call does not start with the first one's choices.
  static Run state;
  return state;
}

// A fresh run: the console as it is now, nothing chosen yet.
void restart(Run& state) {
  state.out = platform::ConsoleStream(stdout);
  state.err = platform::ConsoleStream(stderr);
  // The fixed texts are Shift_JIS; every other line joins them.
  state.out.setEncoding(platform::Encoding::kShiftJis);
  state.err.setEncoding(platform::Encoding::kShiftJis);
  state.messages.setVerbose(false);
  state.directory.clear();
  state.choice = formats::FormatChoice::kAny;
  state.strict = false;
  state.output.close();
  state.writeFailed = false;
  state.cutIncomplete = false;
}

platform::Messages& messages() { return run().messages; }

void say(const ConsoleText& text) { run().out.write(text.shiftJis, text.utf8); }

// Reports the reader's first I/O error, if there is one: from then on
// nothing the image gives can be trusted to be the whole of it.
bool readFailed(const std::string& image) {
  const int error = theReader.ioError();
  if (error == 0) return false;
  // Said again on each call while the error stands, so a caller returns as soon as it gets true.
  messages().say(
      format("cannot read %s: %s", image.c_str(), std::strerror(error)));
  return true;
}

// Each return of extractMain passes through here, and the status the messages object gives back is
// the one the process ends with.
int finish(int status) { return messages().finish(status); }

// The encoding --encoding names, for a file or a pipe; false for a name it
// does not know.
bool encodingNamed(const std::string& name, platform::Encoding& encoding) {
  std::string lower;
  for (const char ch : name) {
    // Folds ASCII letters alone, whatever the locale: "UTF-8" and "Utf8" are both known names.
    // `encoding` is not touched when the name is unknown.
    lower += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  if (lower == "utf-8" || lower == "utf8") {
    encoding = platform::Encoding::kUtf8;
  } else if (lower == "cp932" || lower == "shift_jis") {
    encoding = platform::Encoding::kShiftJis;
  } else {
    return false;
  }
  return true;
}

// The set-ID bits named in `bits`, for a person.
const char* setIdBits(unsigned bits) {
  // The POSIX mode bits, in octal. Anything but both bits together or the user bit alone gets the
  // group wording, so `bits` must not be 0; cutFile checks that before it calls.
  constexpr unsigned kSetUid = 04000;
  constexpr unsigned kSetGid = 02000;
  if (bits == (kSetUid | kSetGid)) {
    return "set-user-ID and set-group-ID bits";
  }
  return bits == kSetUid ? "set-user-ID bit" : "set-group-ID bit";
}

}  // namespace

bool cutFile(const char* name, std::int32_t track, std::int32_t c,
             std::int32_t h, std::int32_t r, std::int32_t n, std::int32_t skip,
             std::int32_t length) {
  FileCut file = {{}, track, c, h, r, n, skip, length};
  std::snprintf(file.name, sizeof file.name, "%s", name);
  const disks::CutResult cut =
      disks::cut(theReader, file, transferBuffer, kTransferBufferSize);
  if (cut.readFailed) return false;
  if (cut.outcome != disks::Outcome::kWhole) run().cutIncomplete = true;
  // Why it is short or not cut: the reader's own account, "" when it has
  // none or the run does not explain.
  const std::string why =
      cut.outcome != disks::Outcome::kWhole && messages().explains()
          ? disks::explainCut(cut).text
          : std::string();
  const std::string shownName = platform::showPath(name);
  if (cut.outcome == disks::Outcome::kNotCut) {
    if (!why.empty()) {
      messages().say(format("%s not cut: %s", shownName.c_str(), why.c_str()));
    }
    return false;
  }
  run().out.write(format("cutting ... %s\n", name));
  platform::ReplaceNotes notes;
  const int error = run().output.replaceFile(
      name, transferBuffer + skip, static_cast<std::size_t>(cut.bytes),
      theReader.fileIdentity(), &notes);
  if (error != 0) {
    messages().say(format("cannot write %s: %s", shownName.c_str(),
                          error == platform::kIsTheImage
                              ? "it is the image being read"
                              : std::strerror(error)));
    run().writeFailed = true;
    return false;
  }
  if (notes.clearedSetId != 0) {
    messages().explain(format("%s lost its %s: %s", shownName.c_str(),
                              setIdBits(notes.clearedSetId),
                              "its owner and group could not both be kept"));
  }
  if (cut.outcome == disks::Outcome::kShort) {
    messages().say(format("warning: %s: only %d of %d bytes could be read",
                          shownName.c_str(), static_cast<int>(cut.bytes),
                          static_cast<int>(length)));
    if (!why.empty()) {
      messages().say(
          format("%s cut short: %s", shownName.c_str(), why.c_str()));
    }
  }
  return true;
}

namespace {

// Cuts the files of every known disk among the images `theReader` holds,
// the file (or archive member) `file`, shown as `shownImage`, of the file
// `image` d88info is pointed at; `recognised` is set when a disk was. False
// when a read failed.
bool cutImages(const formats::OpenedDiskFile& file,
               const std::string& shownImage, const std::string& image,
               bool& recognised) {
  Run& state = run();
  // The reader goes on with a file that is no D88 file as it always has:
  // only a person is told.
  if (file.kind == formats::Reading::kNotD88) {
    state.messages.explain(format("%s: %s", shownImage.c_str(),
                                  formats::notD88Text(file).c_str()));
  } else if (file.kind != formats::Reading::kD88) {
    state.messages.explain(format("%s: %s", shownImage.c_str(),
                                  formats::readAsText(file).c_str()));
  }
  const std::int32_t count = theReader.imageCount();
  bool any = false;
  disks::ReplacedFiles replaced;  // a later image's files over an earlier's
  for (std::int32_t i = 0; i < count; ++i) {
    const std::optional<Recognition> opened =
        disks::openKnownDisk(theReader, i, transferBuffer);
    if (readFailed(shownImage)) return false;
    if (!opened) continue;
    const Recognition& seen = *opened;
    if (seen.kind == DiskKind::kNone) continue;
    any = true;
    recognised = true;
    say(seen.kind == DiskKind::kProgram ? kProgramDiskText : kDataDiskText);
    for (const FileCut& cut : disks::cutList(seen.kind)) {
      if (cutFile(cut.name, cut.track, cut.c, cut.h, cut.r, cut.n, cut.skip,
                  cut.length)) {
        replaced.wrote(cut.name, i);
      }
      if (readFailed(shownImage)) return false;
    }
    for (const std::string& text : replaced.take(i)) {
      state.messages.explain("warning: " + text);
    }
  }
  if (!any && file.kind != formats::Reading::kNotD88 &&
      state.messages.explains()) {
    // Counted as d88info counts them: bytes after the images that are no
    // image's are not one. The command to copy: the path as the shell reads
    // it back.
    const std::int32_t images = formats::plausibleImageCount(theReader);
    state.messages.explain(format(
        "no program or data disk in %s (%d image%s); see why with: d88info "
        "%s%s",
        shownImage.c_str(), static_cast<int>(images), images == 1 ? "" : "s",
        image[0] == '-' ? "-- " : "", platform::commandWord(image).c_str()));
  }
  return true;
}

}  // namespace

int extractMain(int argc, char** argv) {
  Run& state = run();
  restart(state);
  const char* program =
      argc >= 1 && argv != nullptr && argv[0] != nullptr && argv[0][0] != '\0'
          ? argv[0]
          : kProgram;
  platform::CommandLine line = platform::parseCommandLine(argc, argv, kOptions);
  bool wrongValue = false;  // taking the options apart stops there
  for (const platform::GivenOption& given : line.options) {
    if (wrongValue) break;
    switch (given.id) {
      case kDirectory:
        state.directory = given.value;
        break;
      case kVerbose:
        state.messages.setVerbose(true);
        break;
      case kD88Only:
        state.choice = formats::FormatChoice::kD88Only;
        break;
      case kFormat:
        if (!formats::formatChoiceNamed(given.value, state.choice)) {
          line.mistake = "option '--format' takes d88 or raw, not '" +
                         platform::showPath(given.value) + "'";
          wrongValue = true;
        }
        break;
      case kStrict:
        state.strict = true;
        break;
      case kEncoding: {
        platform::Encoding encoding = platform::Encoding::kShiftJis;
        if (!encodingNamed(given.value, encoding)) {
          line.mistake = "option '--encoding' takes cp932 or utf-8, not '" +
                         platform::showPath(given.value) + "'";
          wrongValue = true;
          break;
        }
        state.out.setEncoding(encoding, true);
        state.err.setEncoding(encoding, true);
        break;
      }
      case kHelpOption:
        state.out.write(format(kHelp, program, program));
        return finish(0);
      case kVersion:
        state.out.write("d88extract " D88_VERSION "\n");
        return finish(0);
    }
  }
  // A mistake is named before the usage line; a wrong number of images gets
  // the usage line alone, as it always has, and the pointer to --help only
  // for a person.
  if (!line.mistake.empty() || line.operands.size() != 1) {
    const std::string why =
        line.operands.size() > 1
            ? format(
                  "one image at a time (%d given); for several, see "
                  "\"Several images\" in the manual (man d88extract)",
                  static_cast<int>(line.operands.size()))
            : std::string();
    state.messages.sayUsage(line.mistake, format(kUsage, program), why);
    return finish(1);
  }
  const std::string& image = line.operands[0];
  const std::string shownImage = platform::showPath(image);
  const formats::OpenedDiskFile file =
      formats::openDiskFile(theReader, image.c_str(), state.choice);
  if (!file.opened) {
    const int why = file.error;
    state.messages.sayAsIs(kCannotOpenText.shiftJis, kCannotOpenText.utf8);
    // The reader refuses what it cannot read by position; the system's
    // "Illegal seek" would not say that.
    state.messages.explain(format(
        "cannot open %s: %s", shownImage.c_str(),
        why == ESPIPE ? "it cannot be read by position (a FIFO, a socket, a "
                        "terminal)"
                      : std::strerror(why)));
    return finish(1);
  }
  if (readFailed(shownImage)) return finish(1);
  if (file.kind == formats::Reading::kArchive && !file.archive.error.empty()) {
    // An archive that cannot be read is a file that cannot be opened.
    state.messages.sayAsIs(kCannotOpenText.shiftJis, kCannotOpenText.utf8);
    state.messages.explain(format("%s: %s", shownImage.c_str(),
                                  formats::archiveErrorText(file).c_str()));
    return finish(1);
  }
  if (!state.directory.empty()) {
    const std::string why = platform::makeDirectories(state.directory);
    if (!why.empty()) {
      state.messages.say(format("cannot make directory %s: %s",
                                platform::showPath(state.directory).c_str(),
                                why.c_str()));
      return finish(1);
    }
  }
  bool recognised = false;
  if (const int error = state.output.open(state.directory)) {
    state.messages.say(format("cannot open directory %s: %s",
                              platform::showPath(state.directory).c_str(),
                              std::strerror(error)));
    return finish(1);
  }
  if (file.kind != formats::Reading::kArchive) {
    if (!cutImages(file, shownImage, image, recognised)) return finish(1);
  }
  // Each member of an archive that holds a disk image is cut as the file it
  // is; the others are passed over.
  for (const std::string& note : file.archive.notes) {
    state.messages.explain(format("%s: %s", shownImage.c_str(), note.c_str()));
  }
  const d88::FileIdentity identity = theReader.fileIdentity();
  bool any = false;
  for (const formats::ArchiveMember& m : file.archive.members) {
    const formats::OpenedDiskFile member =
        formats::openDiskMember(theReader, m.bytes, identity, state.choice);
    if (member.kind == formats::Reading::kNotD88) continue;
    any = true;
    const std::string shown = shownImage + ": " + platform::showPath(m.name);
    if (!cutImages(member, shown, image, recognised)) return finish(1);
  }
  if (file.kind == formats::Reading::kArchive && !any) {
    state.messages.explain(format("%s: %s", shownImage.c_str(),
                                  formats::notD88Text(file).c_str()));
  }
  if (state.writeFailed) return finish(1);
  if (state.strict && state.cutIncomplete) return finish(kStrictIncomplete);
  if (state.strict && !recognised) return finish(kStrictNothingRecognised);
  return finish(0);
}

}  // namespace extract
