// SPDX-License-Identifier: MIT
#include "info/wording.h"

namespace info {

std::string recordChecksumText(const Image& im) {
  const std::string covers = im.tracksSummarised == im.tracksUsable
                                 ? std::string("all sector data")
                                 : "the sector data of " +
                                       std::to_string(im.tracksSummarised) +
                                       " of its tracks";
  return covers + ", in record order, " + std::to_string(im.dataBytes) +
         " bytes";
}

std::string contentChecksumText(const ContentChecksum& content) {
  return std::to_string(content.sectors) +
         (content.sectors == 1 ? " sector" : " sectors") +
         " in logical order, " + std::to_string(content.bytes) + " bytes";
}

std::string layoutText(const Image& im) {
  if (!im.geometry) return "not regular, unlike a raw sector image";
  const Geometry& g = *im.geometry;
  return "regular, " + std::to_string(g.cylinders) + " x " +
         std::to_string(g.heads) + " x " + std::to_string(g.sectors) + " x " +
         std::to_string(g.sectorBytes) +
         " (cylinders x heads x sectors x bytes), as a raw sector image "
         "holds it";
}

std::string indexList(const std::vector<std::int32_t>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i;
    while (j + 1 < items.size() && items[j + 1] == items[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(items[i]);
    if (j > i) out += "-" + std::to_string(items[j]);
    i = j + 1;
  }
  return out;
}

std::string notRegularText(const NotRegular& why) {
  if (!why.text.empty()) return why.text;
  if (why.track >= 0) return "track " + std::to_string(why.track);
  return "";
}

}  // namespace info
