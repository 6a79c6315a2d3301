// SPDX-License-Identifier: MIT
// What the small programs that write test images into a directory share:
// the sample disks, the fuzz seeds and the full-size hostile layouts.
#ifndef D88_TESTS_IMAGE_FILES_H
#define D88_TESTS_IMAGE_FILES_H

#include <string>

#include "tests/d88_builder.h"

namespace d88test {

/// The directory named by the program's one argument, made with its
/// parents if need be; "" after saying why when there is not exactly one
/// argument or the directory cannot be made.
std::string outputDirectory(int argc, char** argv);

/// Writes `bytes` to the file `name` in `dir`; false after saying why.
bool writeImageFile(const std::string& dir, const std::string& name,
                    const Bytes& bytes);

}  // namespace d88test

#endif  // D88_TESTS_IMAGE_FILES_H
