// SPDX-License-Identifier: MIT
// The few places where the tools meet the operating system and Linux and
// Windows differ: the command line, the console, and replacing output files.
// Names are UTF-8 everywhere inside the programs.
#ifndef D88_PLATFORM_H
#define D88_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "d88/input_file.h"

namespace d88 {

#ifdef _WIN32
/// UTF-8 to UTF-16; false when `text` is not valid UTF-8.
bool widen(const char* text, std::wstring& wide);
/// The errno value closest to a Windows error code.
int errnoFromWindows(unsigned long error);
#endif

/// The program's arguments in UTF-8. On Windows they are taken afresh from
/// the wide-character command line, so that a name outside the system code
/// page (a Japanese file name on a Western system) arrives intact; elsewhere
/// they are `argv` as given.
class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv);
  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;  // into strings_, then a null
};

/// Standard output or standard error as the tools write to it. What goes to
/// a file or a pipe is the bytes the caller gives for scripts; a terminal
/// that shows UTF-8 (the locale says so) gets the UTF-8 form, and a Windows
/// console gets it through WriteConsoleW, whatever its code page.
class ConsoleStream {
 public:
  explicit ConsoleStream(std::FILE* stream);

  /// Writes `bytes` for a file or pipe, `utf8` for a person.
  void write(const std::string& bytes, const std::string& utf8);
  void write(const std::string& text) { write(text, text); }
  /// Sends on what is buffered; false, and error() set, when that fails.
  bool flush();
  /// The errno value of the first write that failed, 0 when none did.
  int error() const { return error_; }

 private:
  enum class Kind { kBytes, kUtf8Terminal, kWindowsConsole };
  std::FILE* stream_;
  Kind kind_ = Kind::kBytes;
  int error_ = 0;
};

/// What replaceFile answers when the name leads to the file being read.
constexpr int kIsTheImage = -1;

/// Replaces the file `path` with `size` bytes of `data`, so that nothing is
/// lost on a failure: the bytes go to a new temporary file in the same
/// directory, which is renamed over `path` only once it is complete. A
/// symlink, FIFO or other file of that name is replaced, never written
/// through. Whatever fails, the temporary file is removed and what stood at
/// `path` stays as it was. Returns 0; kIsTheImage, writing nothing, when
/// `path` is the file `image`; or the errno value of the step that failed.
int replaceFile(const std::string& path, const std::uint8_t* data,
                std::size_t size, const FileIdentity& image);

/// Makes the directory `path` and any missing parents. Returns "" or what
/// went wrong.
std::string makeDirectories(const std::string& path);

}  // namespace d88

#endif  // D88_PLATFORM_H
