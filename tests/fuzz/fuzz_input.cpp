// SPDX-License-Identifier: MIT
#include "tests/fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace d88fuzz {

const std::string& scratchDirectory() {
  static const std::string path = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "d88fuzz-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so `pattern` must be writable and afterwards holds
    // the name of the directory made.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  // Registered after `path` is made, so it runs before `path` is destroyed.
  static const bool cleanup =
      std::atexit([] {
        // With an error code, a failed removal does not throw; an exception leaving an exit
        // handler would end in std::terminate.
        std::error_code ignored;
        std::filesystem::remove_all(scratchDirectory(), ignored);
      }) == 0;
  (void)cleanup;
  return path;
}

int runKeepingSignals(const std::function<int()>& entry) {
#ifdef _WIN32
  return entry();
#else
  struct sigaction before[NSIG];
  bool saved[NSIG] = {};
  for (int s = 1; s < NSIG; ++s) {
    // A signal number that sigaction refuses stays false here, so its unfilled entry in `before`
    // is never installed below.
    saved[s] = sigaction(s, nullptr, &before[s]) == 0;
  }
  const int status = entry();
  for (int s = 1; s < NSIG; ++s) {
    if (saved[s] && s != SIGKILL && s != SIGSTOP) {
      sigaction(s, &before[s], nullptr);
    }
  }
  return status;
#endif
}

const std::string& writeInputFile(const std::uint8_t* data, std::size_t size) {
  static const std::string path = scratchDirectory() + "/input.d88";
  // "wb" empties the file first, so a short input keeps no tail of a longer one before it.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // An empty input passes, as 0 bytes written equals `size`. fclose is checked too, since buffered
  // bytes may reach the disk only then.
  if (out == nullptr || std::fwrite(data, 1, size, out) != size ||
      std::fclose(out) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

}  // namespace d88fuzz
