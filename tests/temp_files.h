// SPDX-License-Identifier: MIT
// Scratch directories and whole-file reads and writes for the tests.
#ifndef D88_TESTS_TEMP_FILES_H
#define D88_TESTS_TEMP_FILES_H

#include <string>

#include "tests/d88_builder.h"

namespace d88test {

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// `path()` + "/" + `name`.
  std::string file(const std::string& name) const;
  /// Writes `bytes` to `name` in this directory and returns its path.
  std::string write(const std::string& name, const Bytes& bytes) const;

 private:
  std::string path_;
};

/// The whole contents of the file at `path`; `exists` tells whether there
/// was one.
Bytes readWholeFile(const std::string& path, bool* exists = nullptr);

}  // namespace d88test

#endif  // D88_TESTS_TEMP_FILES_H
