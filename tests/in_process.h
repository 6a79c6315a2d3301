// SPDX-License-Identifier: MIT
// Runs an entry function in-process, in a given working directory, with its
// standard output and standard error captured.
#ifndef D88_TESTS_IN_PROCESS_H
#define D88_TESTS_IN_PROCESS_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

/// Calls the entry function `main` in `dir` as the command line `program`
/// `args` would.
template <typename Main>
Captured runMain(const std::string& dir, Main main, std::string program,
                 std::vector<std::string> args) {
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return runInDirectory(dir, [&main, &argv] {
    return main(static_cast<int>(argv.size() - 1), argv.data());
  });
}

}  // namespace d88test

#endif  // D88_TESTS_IN_PROCESS_H
