// SPDX-License-Identifier: MIT
#include "disks/replaced_files.h"

namespace disks {

namespace {

// At most this many names in a line, then "...": a data disk replaces 26.
constexpr std::size_t kNamesShown = 2;

}  // namespace

// Collects the names a later image wrote over an earlier image's files and words them as warnings.
// wrote fills pending_ while an image is cut; take groups it by earlier image and empties it, so
// it has to be called after each image, or replacements would be credited to a later one.
void ReplacedFiles::wrote(const std::string& name, int image) {
  const auto [at, added] = writer_.emplace(name, image);
  if (!added) {
    // The same image writing a name twice replaces nothing worth a warning.
    if (at->second != image) pending_.emplace_back(name, at->second);
    at->second = image;
  }
}

std::vector<std::string> ReplacedFiles::take(int image) {
  std::map<int, std::vector<std::string>> byImage;
  for (const auto& [name, earlier] : pending_) byImage[earlier].push_back(name);
  pending_.clear();
  std::vector<std::string> said;
  for (const auto& [earlier, names] : byImage) {
    std::string text = "image " + std::to_string(image) + " replaces ";
    for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) {
      text += (i == 0 ? "" : ", ") + names[i];
    }
    if (names.size() > kNamesShown) text += ", ...";
    said.push_back(text + " cut from image " + std::to_string(earlier));
  }
  return said;
}

}  // namespace disks
