#include "extract/extract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "d88/platform.h"
#include "extract/file_lists.h"
#include "extract/recognition.h"

namespace extract {

std::uint8_t transferBuffer[kTransferBufferSize];
d88::D88Reader theReader;

namespace {

// Console texts; the Japanese ones are Shift_JIS (code page 932) bytes.
constexpr char kUsage[] = "Usage: %s [d88file]\n";
// "ファイルをオープンできません." (cannot open the file)
constexpr char kCannotOpen[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93"
    "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n";
// "Program Disk を認識しました." (program disk recognised)
constexpr char kProgramDisk[] =
    "Program Disk \x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n";
// "Data Disk を認識しました." (data disk recognised)
constexpr char kDataDisk[] =
    "Data Disk \x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n";
constexpr char kDefaultProgramName[] = "d88extract";

// Set by a file that could not be written; turns the exit status to 1.
bool writeFailed = false;

// Standard error, after standard output has gone out, so that a log of both
// streams keeps the order in which things happened.
std::FILE* errorStream() {
  std::fflush(stdout);
  return stderr;
}

// Writes `size` bytes to the file `name`, created or truncated. Returns 0,
// or the errno value of the step that failed.
int writeWholeFile(const char* name, const std::uint8_t* data,
                   std::size_t size) {
  std::FILE* out = d88::openFile(name, "wb");
  if (out == nullptr) return errno != 0 ? errno : EIO;
  errno = 0;
  int error = 0;
  if (std::fwrite(data, 1, size, out) != size || std::fflush(out) != 0) {
    error = errno != 0 ? errno : EIO;
  }
  // A full disk may show only when the file is closed.
  if (std::fclose(out) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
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
  if (got == 0) return false;
  std::printf("cutting ... %s\n", name);

  // Only what this run read goes into the file: past a break, the buffer
  // holds bytes of earlier reads.
  const std::int32_t kept = got > skip ? got - skip : 0;
  const int error = writeWholeFile(name, transferBuffer + skip,
                                   static_cast<std::size_t>(kept));
  if (error != 0) {
    std::fprintf(errorStream(), "cannot write %s: %s\n", name,
                 std::strerror(error));
    writeFailed = true;
    return false;
  }
  if (kept < length) {
    std::fprintf(errorStream(),
                 "warning: %s: only %d of %d bytes could be read\n", name,
                 static_cast<int>(kept), static_cast<int>(length));
  }
  return true;
}

int extractMain(int argc, char** argv) {
  writeFailed = false;
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) {
    const char* program = argc >= 1 && argv != nullptr && argv[0] != nullptr
                              ? argv[0]
                              : kDefaultProgramName;
    std::fprintf(errorStream(), kUsage, program);
    return 1;
  }
  if (!theReader.open(argv[1])) {
    std::fputs(kCannotOpen, errorStream());
    return 1;
  }
  const std::int32_t count = theReader.imageCount();
  for (std::int32_t i = 0; i < count; ++i) {
    theReader.selectImage(i);
    theReader.setSectorRange(1, 16);
    const Recognition seen = recogniseDisk(theReader, transferBuffer);
    if (seen.kind == DiskKind::kNone) continue;
    std::fputs(seen.kind == DiskKind::kProgram ? kProgramDisk : kDataDisk,
               stdout);
    for (const FileCut& cut : cutList(seen.kind)) {
      cutFile(cut.name, cut.track, cut.c, cut.h, cut.r, cut.n, cut.skip,
              cut.length);
    }
  }
  return writeFailed ? 1 : 0;
}

}  // namespace extract
