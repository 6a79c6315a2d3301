// SPDX-License-Identifier: MIT
// Files a run writes that replace ones it wrote itself from an earlier image
// of the same file (two data disks in one file, say): what d88extract warns
// of, and what d88info predicts, in the same words.
#ifndef D88_DISKS_REPLACED_FILES_H
#define D88_DISKS_REPLACED_FILES_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace disks {

/// Which image wrote each file name so far in one run.
class ReplacedFiles {
 public:
  /// Notes that image `image` wrote (or would write) `name`.
  void wrote(const std::string& name, int image);
  /// What image `image` replaced of the files earlier images wrote, one
  /// text for each earlier image, in the order of those images:
  /// "image 1 replaces VOICE, MUS00, ... cut from image 0". Where the
  /// files of the names those images wrote now come from more than one
  /// image (a later one replaced only some), one text more names them
  /// all, by image: "the directory now holds files of two disks: VOICE,
  /// MUS02, ... from image 0; MUS00, MUS01 from image 1". Forgets the
  /// replacements, so that the next image starts afresh.
  std::vector<std::string> take(int image);

 private:
  std::string mixedSet(int image) const;

  std::map<std::string, int> writer_;  // the last image to write each name
  // Every image that wrote each name, and the names in the order first
  // written.
  std::map<std::string, std::set<int>> writers_;
  std::vector<std::string> order_;
  // The current image's replacements: each name with the image it replaces.
  std::vector<std::pair<std::string, int>> pending_;
};

}  // namespace disks

#endif  // D88_DISKS_REPLACED_FILES_H
