// The few places where Linux and Windows differ: the command line and
// opening files by name. Names are UTF-8 everywhere inside the programs.
#ifndef D88_PLATFORM_H
#define D88_PLATFORM_H

#include <cstdio>
#include <string>
#include <vector>

namespace d88 {

/// Opens the file named `path` (UTF-8) with the fopen `mode`. On Windows the
/// name is opened in wide characters, so that it does not depend on the
/// system code page. Returns null with errno set on failure.
std::FILE* openFile(const char* path, const char* mode);

/// 0 when `file` is a regular file; otherwise the errno value that says what
/// it is instead: EISDIR for a directory, ESPIPE for a pipe or device.
int notRegularFile(std::FILE* file);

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

}  // namespace d88

#endif  // D88_PLATFORM_H
