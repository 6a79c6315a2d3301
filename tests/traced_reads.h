// SPDX-License-Identifier: MIT
// The positioned reads a tool makes of an image, as strace sees them: the
// read counts and byte counts that the tests hold the reader to.
#ifndef D88_TESTS_TRACED_READS_H
#define D88_TESTS_TRACED_READS_H

#include <string>
#include <vector>

namespace d88test {

/// One pread64: `length` bytes asked for at `offset`, `got` given (-1: the
/// call failed).
struct TracedRead {
  long long length, offset, got;
};

/// Whether strace is there to trace with.
bool haveStrace();

/// The positioned reads of `image` that the shell command `command` makes,
/// run in `dir` (or here, when empty) and traced into `log`; the command's
/// own output is thrown away, and the sanitizer's leak check, which strace
/// would see, is left out.
std::vector<TracedRead> tracedReads(const std::string& image,
                                    const std::string& command,
                                    const std::string& log,
                                    const std::string& dir = std::string());

}  // namespace d88test

#endif  // D88_TESTS_TRACED_READS_H
