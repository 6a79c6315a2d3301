// SPDX-License-Identifier: MIT
// Runs an entry function in-process, in a given working directory, with its
// standard output and standard error captured.
#ifndef D88_TESTS_IN_PROCESS_H
#define D88_TESTS_IN_PROCESS_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace d88test {

struct Captured {
  int status = -1;
  std::string out, err;
};

/// Calls `entry()` with `dir` as the working directory, then goes back.
template <typename Entry>
Captured runInDirectory(const std::string& dir, Entry entry) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Captured result;
  result.status = entry();
  result.out = testing::internal::GetCapturedStdout();
  result.err = testing::internal::GetCapturedStderr();
  std::filesystem::current_path(home);
  return result;
}

}  // namespace d88test

#endif  // D88_TESTS_IN_PROCESS_H
