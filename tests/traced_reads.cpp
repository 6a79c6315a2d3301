// SPDX-License-Identifier: MIT
#include "tests/traced_reads.h"

#include <cstdlib>
#include <sstream>

#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace d88test {

// A command is run under strace, and the log of its pread64 calls on one image is parsed into
// records in the order logged. Callers can ask haveStrace first, as tracedReads neither checks for
// strace nor looks at the exit status.
bool haveStrace() {
  return std::system("command -v strace >/dev/null 2>&1") == 0;
}

std::vector<TracedRead> tracedReads(const std::string& image,
                                    const std::string& command,
                                    const std::string& log,
                                    const std::string& dir) {
  // With dir set, the shell resolves a relative log path from there, but this process reads it
  // from its own directory, so the path should then be absolute.
  const std::string cd = dir.empty() ? "" : "cd " + shellQuote(dir) + " && ";
  std::system((cd +
               "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
               "strace -qq -o " +
               shellQuote(log) + " -e trace=pread64 -P " + shellQuote(image) +
               " " + command + " >/dev/null 2>&1")
                  .c_str());
  const Bytes traced = readWholeFile(log);
  std::istringstream lines(std::string(traced.begin(), traced.end()));
  std::vector<TracedRead> reads;
  for (std::string line; std::getline(lines, line);) {
    // pread64(fd, "...", length, offset) = got, read from the right: the
    // data shown may hold anything.
    if (line.rfind("pread64(", 0) != 0) continue;
    const std::size_t close = line.rfind(") = ");
    if (close == std::string::npos) continue;
    const std::size_t offsetAt = line.rfind(", ", close);
    if (offsetAt == std::string::npos || offsetAt == 0) continue;
    // Starting one before offsetAt skips the comma just found. Offset 0 was ruled out above
    // because 0 - 1 would wrap.
    const std::size_t lengthAt = line.rfind(", ", offsetAt - 1);
    if (lengthAt == std::string::npos) continue;
    reads.push_back({std::atoll(line.c_str() + lengthAt + 2),
                     std::atoll(line.c_str() + offsetAt + 2),
                     std::atoll(line.c_str() + close + 4)});
  }
  return reads;
}

}  // namespace d88test
