// SPDX-License-Identifier: MIT
#include "disks/replaced_files.h"

#include <algorithm>

namespace disks {

namespace {

// At most this many names in a line of what an image replaces, then "...":
// a data disk replaces 26. The mixed set names every file.
constexpr std::size_t kNamesShown = 2;

std::string countOfDisks(std::size_t count) {
  static const char* const kWords[] = {"two",   "three", "four", "five", "six",
                                       "seven", "eight", "nine", "ten"};
  if (count >= 2 && count - 2 < sizeof kWords / sizeof kWords[0]) {
    return kWords[count - 2];
  }
  return std::to_string(count);
}

}  // namespace

void ReplacedFiles::wrote(const std::string& name, int image) {
  const auto [at, added] = writer_.emplace(name, image);
  if (added) {
    order_.push_back(name);
  } else {
    if (at->second != image) pending_.emplace_back(name, at->second);
    at->second = image;
  }
  writers_[name].insert(image);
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
  if (!byImage.empty()) {
    const std::string mixed = mixedSet(image);
    if (!mixed.empty()) said.push_back(mixed);
  }
  return said;
}

// The names of one disk's set are those that `image` wrote and, in turn,
// those of every image that wrote one of them: a disk whose track is
// damaged writes only some of its files.
std::string ReplacedFiles::mixedSet(int image) const {
  // Image numbers are small (at most 64 images a file): the set is a flag
  // for each, looked up at once, as it is asked after every image.
  int last = image;
  for (const auto& entry : writers_) {
    if (!entry.second.empty()) last = std::max(last, *entry.second.rbegin());
  }
  if (image < 0) return "";
  std::vector<char> images(static_cast<std::size_t>(last) + 1, 0);
  images[static_cast<std::size_t>(image)] = 1;
  const auto inSet = [&images](const std::set<int>& by) {
    for (const int i : by) {
      if (i >= 0 && images[static_cast<std::size_t>(i)] != 0) return true;
    }
    return false;
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& entry : writers_) {
      if (!inSet(entry.second)) continue;
      for (const int i : entry.second) {
        if (i < 0 || images[static_cast<std::size_t>(i)] != 0) continue;
        images[static_cast<std::size_t>(i)] = 1;
        grew = true;
      }
    }
  }
  std::map<int, std::vector<std::string>> byOwner;
  for (const std::string& name : order_) {
    if (inSet(writers_.at(name))) byOwner[writer_.at(name)].push_back(name);
  }
  if (byOwner.size() < 2) return "";
  std::string text = "the directory now holds files of " +
                     countOfDisks(byOwner.size()) + " disks: ";
  bool first = true;
  for (const auto& [owner, names] : byOwner) {
    if (!first) text += "; ";
    first = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      text += (i == 0 ? "" : ", ") + names[i];
    }
    text += " from image " + std::to_string(owner);
  }
  return text;
}

}  // namespace disks
