// SPDX-License-Identifier: MIT
#include "tests/image_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace d88test {

// Checks the command line and makes the directory, then writes each image there in one go, with
// failures told on standard error and in the return value.
std::string outputDirectory(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n",
                 argc > 0 ? argv[0] : "writer");
    return "";
  }
  const std::string dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // An empty name must fail too, since "" is how callers are told of failure.
  if (error || dir.empty()) {
    std::fprintf(stderr, "cannot make %s: %s\n", dir.c_str(),
                 error.message().c_str());
    return "";
  }
  return dir;
}

bool writeImageFile(const std::string& dir, const std::string& name,
                    const Bytes& bytes) {
  const std::string path = dir + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out != nullptr &&
            std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // Closing flushes what is still buffered, so a full disk may show only here.
  if (out != nullptr && std::fclose(out) != 0) ok = false;
  if (!ok) std::perror(path.c_str());
  return ok;
}

}  // namespace d88test
