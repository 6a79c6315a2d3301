// SPDX-License-Identifier: MIT
// The extractor's run: d88extract [-v] [-C DIR] FILE.d88 cuts the known files
// out of every recognised disk in FILE.d88 into the current directory, or DIR.
#ifndef D88_EXTRACT_EXTRACT_H
#define D88_EXTRACT_EXTRACT_H

#include <cstdint>

#include "d88/d88_reader.h"

namespace extract {

/// Every sector the run reads lands here: recognition sectors first, then
/// the runs that become files. Never cleared between uses.
constexpr std::int32_t kTransferBufferSize = 0x50000;
extern std::uint8_t transferBuffer[kTransferBufferSize];

/// The run's one reader; its file stays open until the program ends.
extern d88::D88Reader theReader;

/// With --strict, the exit status of a run that did not fail otherwise:
/// no disk was recognised, or a file of a recognised disk was not cut or
/// was cut short (which wins). 0 then means every file of every recognised
/// disk was cut whole, and 1 keeps its meaning.
constexpr int kStrictNothingRecognised = 3;
constexpr int kStrictIncomplete = 4;

/// The entry function: the options and the D88 file, in any order. When
/// standard error is a terminal, or with -v, it also says why: why the image
/// did not open, why each file is short or not cut, and that nothing was
/// recognised; a file or a pipe without -v gets none of that. Returns the
/// exit status: 0 after a pass over the file (or for --help and --version),
/// 1 for a wrong command line, a file that cannot be opened or read, a
/// directory that cannot be made, an output file that could not be written,
/// or standard output that could not be written. A read error ends the run:
/// nothing more is cut. With --strict, a run that would end with 0 ends
/// with kStrictIncomplete or kStrictNothingRecognised where they hold.
int extractMain(int argc, char** argv);

/// Reads `skip` + `length` bytes of sectors from (track; c, h, r, n) on and
/// writes the `length` bytes after `skip` to the file `name` in the output
/// directory; true when the file was written. When not even the first sector
/// could be read, or the read failed, returns false, touching no file and
/// printing nothing but, when the run explains, why. A run that breaks off
/// later gives a shorter file and a warning (and why). The file is replaced
/// whole or not at all; one that cannot be written, or whose name leads to the
/// image being read, is reported, gives false, and makes the run's exit
/// status 1.
bool cutFile(const char* name, std::int32_t track, std::int32_t c,
             std::int32_t h, std::int32_t r, std::int32_t n, std::int32_t skip,
             std::int32_t length);

}  // namespace extract

#endif  // D88_EXTRACT_EXTRACT_H
