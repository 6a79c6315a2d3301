// SPDX-License-Identifier: MIT
// Helpers shared by the fuzz targets: the input as a file on disk, and
// parameters drawn from the input's own bytes.
#ifndef D88_TESTS_FUZZ_FUZZ_INPUT_H
#define D88_TESTS_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace d88fuzz {

/// Writes the input to a scratch file of this process and returns its path;
/// the same path every call. Aborts when the file cannot be written.
const std::string& writeInputFile(const std::uint8_t* data, std::size_t size);

/// The process's scratch directory, made on first use.
const std::string& scratchDirectory();

/// Calls `entry` (a tool's entry function) and then puts back every signal's
/// action as it was before. The tools take the termination signals over to
/// remove their temporary files, and end the process by them; libFuzzer's
/// own handlers (SIGALRM for its time-outs, among others) must stay theirs.
int runKeepingSignals(const std::function<int()>& entry);

/// Draws parameters from the input, from its last byte backwards, so that the
/// front of the input stays a D88 file the mutations can work on. Past the
/// start of the input every draw is 0.
class ParamSource {
 public:
  ParamSource(const std::uint8_t* data, std::size_t size)
      : data_(data), left_(size) {}

  std::uint8_t byte() { return left_ == 0 ? 0 : data_[--left_]; }
  std::uint16_t u16() {
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
  }
  std::int32_t i32() {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u = (u << 8) | byte();
    return u <= INT32_MAX ? static_cast<std::int32_t>(u)
                          : -static_cast<std::int32_t>(~u) - 1;
  }

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

}  // namespace d88fuzz

#endif  // D88_TESTS_FUZZ_FUZZ_INPUT_H
