// SPDX-License-Identifier: MIT
#include "extract/extract.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "d88/version.h"
#include "disks/file_lists.h"
#include "disks/recognition.h"
#include "extract/messages.h"
#include "platform/console.h"
#include "platform/files.h"

namespace extract {

using disks::DiskKind;
using disks::FileCut;
using disks::Recognition;
using platform::format;

std::uint8_t transferBuffer[kTransferBufferSize];
d88::D88Reader theReader;

namespace {

constexpr char kUsage[] = "Usage: %s [d88file]\n";
constexpr char kDefaultProgramName[] = "d88extract";
constexpr char kHelp[] =
    "Usage: %s [OPTION]... FILE.d88\n"
    "Cut the files of two known disks out of a D88 floppy-disk image file:\n"
    "DRIVER (4096 bytes) from the program disk, VOICE (768 bytes) and MUS00\n"
    "to MUS24 from the data disk. Other images in the file are passed over.\n"
    "\n"
    "  -C, --directory=DIR  write the files into DIR (made if missing)\n"
    "                       instead of the current directory\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "  --                   end the options; the next argument is the image\n"
    "\n"
    "A file of the same name is replaced only once the new one is complete.\n"
    "Messages are Shift_JIS in a file or pipe, readable text on a terminal.\n"
    "Exit status: 0 after a pass over the file, 1 on any error.\n";

// What one run of the tool shares between its steps.
struct Run {
  platform::ConsoleStream out{stdout};
  platform::ConsoleStream err{stderr};
  std::string directory;  // where files go; "" for the current directory
  bool writeFailed = false;
};

Run& run() {
  static Run state;
  return state;
}

// Standard error, after standard output has gone out, so that a log of both
// streams keeps the order in which things happened.
void sayError(const std::string& bytes, const std::string& utf8) {
  run().out.flush();
  run().err.write(bytes, utf8);
}

void sayError(const std::string& text) { sayError(text, text); }

void say(const ConsoleText& text) { run().out.write(text.shiftJis, text.utf8); }

// Reports the reader's first I/O error, if there is one: from then on
// nothing the image gives can be trusted to be the whole of it.
bool readFailed(const char* image) {
  const int error = theReader.ioError();
  if (error == 0) return false;
  sayError(
      format("d88extract: cannot read %s: %s\n", image, std::strerror(error)));
  return true;
}

// The exit status, once what was written to the console is known to have
// arrived.
int finish(int status) {
  if (!run().out.flush()) {
    run().err.write(format("d88extract: write error: %s\n",
                           std::strerror(run().out.error())));
    return 1;
  }
  // A warning or an error that could not be given leaves the status to say
  // that something is amiss.
  return run().err.error() != 0 ? 1 : status;
}

bool isOption(const char* arg, const char* shortName, const char* longName) {
  return std::strcmp(arg, shortName) == 0 || std::strcmp(arg, longName) == 0;
}

}  // namespace

bool cutFile(const char* name, std::int32_t track, std::int32_t c,
             std::int32_t h, std::int32_t r, std::int32_t n, std::int32_t skip,
             std::int32_t length) {
  if (skip < 0 || length < 0) return false;
  const std::int64_t runLength = std::int64_t{skip} + length;
  if (runLength > kTransferBufferSize) return false;
  const std::int32_t got = theReader.readSectors(
      track, c, h, r, n, transferBuffer, static_cast<std::int32_t>(runLength));
  // A failed read is not the end of the data: nothing is made of it.
  if (got == 0 || theReader.ioError() != 0) return false;
  run().out.write(format("cutting ... %s\n", name));

  // Only what this run read goes into the file: past a break, the buffer
  // holds bytes of earlier reads.
  const std::int32_t kept = got > skip ? got - skip : 0;
  const std::string& directory = run().directory;
  const std::string path =
      directory.empty() ? std::string(name) : directory + "/" + name;
  const int error = platform::replaceFile(path, transferBuffer + skip,
                                          static_cast<std::size_t>(kept),
                                          theReader.fileIdentity());
  if (error != 0) {
    sayError(format("cannot write %s: %s\n", name,
                    error == platform::kIsTheImage
                        ? "it is the image being read"
                        : std::strerror(error)));
    run().writeFailed = true;
    return false;
  }
  if (kept < length) {
    sayError(format("warning: %s: only %d of %d bytes could be read\n", name,
                    static_cast<int>(kept), static_cast<int>(length)));
  }
  return true;
}

int extractMain(int argc, char** argv) {
  Run& state = run();
  state = Run();
  const char* program =
      argc >= 1 && argv != nullptr && argv[0] != nullptr && argv[0][0] != '\0'
          ? argv[0]
          : kDefaultProgramName;
  int next = 1;
  bool wrong = argv == nullptr;
  for (; !wrong && next < argc; ++next) {
    const char* arg = argv[next];
    if (arg == nullptr) {
      wrong = true;
    } else if (std::strcmp(arg, "--") == 0) {
      ++next;
      break;
    } else if (arg[0] != '-') {
      break;
    } else if (isOption(arg, "-h", "--help")) {
      state.out.write(format(kHelp, program));
      return finish(0);
    } else if (isOption(arg, "-V", "--version")) {
      state.out.write("d88extract " D88_VERSION "\n");
      return finish(0);
    } else if (isOption(arg, "-C", "--directory")) {
      if (next + 1 >= argc || argv[next + 1] == nullptr) {
        wrong = true;
      } else {
        state.directory = argv[++next];
      }
    } else if (std::strncmp(arg, "--directory=", 12) == 0) {
      state.directory = arg + 12;
    } else {
      wrong = true;
    }
  }
  if (wrong || argc - next != 1 || argv[next] == nullptr) {
    sayError(format(kUsage, program));
    return finish(1);
  }
  const char* image = argv[next];
  if (!theReader.open(image)) {
    sayError(kCannotOpenText.shiftJis, kCannotOpenText.utf8);
    return finish(1);
  }
  if (readFailed(image)) return finish(1);
  if (!state.directory.empty()) {
    const std::string why = platform::makeDirectories(state.directory);
    if (!why.empty()) {
      sayError(format("d88extract: cannot make directory %s: %s\n",
                      state.directory.c_str(), why.c_str()));
      return finish(1);
    }
  }
  const std::int32_t count = theReader.imageCount();
  for (std::int32_t i = 0; i < count; ++i) {
    theReader.selectImage(i);
    theReader.setSectorRange(1, 16);
    const Recognition seen = disks::recogniseDisk(theReader, transferBuffer);
    if (readFailed(image)) return finish(1);
    if (seen.kind == DiskKind::kNone) continue;
    say(seen.kind == DiskKind::kProgram ? kProgramDiskText : kDataDiskText);
    for (const FileCut& cut : disks::cutList(seen.kind)) {
      cutFile(cut.name, cut.track, cut.c, cut.h, cut.r, cut.n, cut.skip,
              cut.length);
      if (readFailed(image)) return finish(1);
    }
  }
  return finish(state.writeFailed ? 1 : 0);
}

}  // namespace extract
