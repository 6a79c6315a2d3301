// SPDX-License-Identifier: MIT
// d88info's reports on a file, made in this process: its JSON object as
// --json-lines writes it, the JSON of its first image, and its text.
#ifndef D88_TESTS_INFO_REPORTS_H
#define D88_TESTS_INFO_REPORTS_H

#include <nlohmann/json.hpp>
#include <string>

#include "info/analysis.h"
#include "info/views.h"
#include "tests/d88_builder.h"
#include "tests/temp_files.h"

namespace d88test {

/// The JSON object of the file at `path`, as --json-lines writes it (with
/// --sectors when `listSectors`).
inline std::string jsonReport(const std::string& path,
                              bool listSectors = false) {
  return info::jsonLine(info::analyse(path, info::Depth{listSectors, true}));
}

/// The JSON of the first image of `file`, written as disk.d88 in `dir`.
inline nlohmann::json firstImageReport(const TempDir& dir, const Bytes& file) {
  const std::string path = dir.write("disk.d88", file);
  return nlohmann::json::parse(jsonReport(path))["images"][0];
}

/// d88info's text on `file`, written as disk.d88 in `dir`.
inline std::string textReport(const TempDir& dir, const Bytes& file) {
  return info::textView(
      info::analyse(dir.write("disk.d88", file), info::Depth{false, false}));
}

}  // namespace d88test

#endif  // D88_TESTS_INFO_REPORTS_H
