// SPDX-License-Identifier: MIT
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "info/views.h"

namespace info {

namespace {

// Places of one kind of finding shown in the text view; JSON has them all.
constexpr std::size_t kPlacesShown = 3;

std::string hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text
                              : text + std::string(width - text.size(), ' ');
}

std::string rightAligned(long long value, std::size_t width) {
  const std::string text = std::to_string(value);
  return text.size() >= width ? text
                              : std::string(width - text.size(), ' ') + text;
}

// Printable ASCII, other bytes as dots, `\` and `"` escaped.
std::string printable(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\\' || byte == '"') out += '\\';
    out += byte >= 0x20 && byte < 0x7f ? ch : '.';
  }
  return out;
}

std::string probeLine(const Probe& probe) {
  const disks::Signature& sig = *probe.signature;
  std::string line = "    " + padded(std::string(sig.disk) + ":", 13) + " ";
  const std::string text = "\"" + std::string(sig.text) + "\"";
  const std::string at = " at byte " + std::to_string(sig.offset);
  if (probe.reason.kind.empty()) {
    return line + "C" + std::to_string(sig.c) + " H" + std::to_string(sig.h) +
           " R" + std::to_string(sig.r) + " (track " +
           std::to_string(sig.track) + ") holds \"" + printable(probe.seen) +
           "\"" + at + ", not " + text + "\n";
  }
  line += probe.reason.text;
  if (!probe.seen.empty()) {
    line += ": \"" + printable(probe.seen) + "\"" + at + ", not " + text;
  }
  return line + "\n";
}

std::string cutLine(const Cut& cut) {
  std::string line = "    " + padded(cut.name, 7) + " " +
                     rightAligned(cut.length, 5) + " bytes";
  if (!cut.cut) return line + "  not cut: " + cut.reason.text + "\n";
  if (cut.kept < cut.length) {
    return line + "  short, " + std::to_string(cut.kept) + " bytes, crc32 " +
           hex32(cut.crc32) + ": " + cut.reason.text + "\n";
  }
  return line + "  crc32 " + hex32(cut.crc32) + "\n";
}

std::string findingLines(const std::vector<Finding>& findings) {
  if (findings.empty()) return "";
  // Kinds in the order they first appear.
  std::vector<std::string> kinds;
  std::map<std::string, std::vector<const Finding*>> byKind;
  for (const Finding& f : findings) {
    auto& list = byKind[f.id];
    if (list.empty()) kinds.push_back(f.id);
    list.push_back(&f);
  }
  std::string out = "  findings:\n";
  for (const std::string& kind : kinds) {
    const auto& list = byKind[kind];
    out += "    " + kind + ", " + std::to_string(list.size()) +
           (list.size() == 1 ? " place:\n" : " places:\n");
    for (std::size_t i = 0; i < list.size() && i < kPlacesShown; ++i) {
      out += "      " + list[i]->text + "\n";
    }
    if (list.size() > kPlacesShown) {
      out += "      ... and " + std::to_string(list.size() - kPlacesShown) +
             " more\n";
    }
  }
  return out;
}

std::string imageLines(const Image& im) {
  std::string out = "image " + std::to_string(im.index) + " at offset " +
                    std::to_string(im.offset);
  if (!im.headerRead) return out + ": its header cannot be read\n";
  out += ", size " + std::to_string(im.sizeField) + "\n";
  out += "  name:   \"" + im.name.text + "\"\n";
  char media[16];
  std::snprintf(media, sizeof media, "0x%02x",
                static_cast<unsigned>(im.mediaType));
  out += std::string("  media:  ") + media + " (" +
         (im.mediaName.empty() ? "unknown" : im.mediaName) + ")" +
         (im.writeProtected ? ", write-protected" : "") + "\n";
  out += "  tracks: " + std::to_string(im.tracksPresent) + " present, " +
         std::to_string(im.tracksUsable) + " usable\n";
  out += "  crc32:  " + hex32(im.dataCrc32) + " (all sector data, " +
         std::to_string(im.dataBytes) + " bytes)\n";
  out += findingLines(im.findings);
  switch (im.kind) {
    case disks::DiskKind::kProgram:
      out += "  d88extract: program disk, cuts\n";
      break;
    case disks::DiskKind::kData:
      out += "  d88extract: data disk, cuts\n";
      break;
    case disks::DiskKind::kNone:
      out += "  d88extract: not recognised\n";
      out += probeLine(im.program);
      out += probeLine(im.data);
      break;
  }
  for (const Cut& cut : im.cuts) out += cutLine(cut);
  if (!im.sectors.empty()) {
    out += "  sectors:\n";
    for (const TrackIds& t : im.sectors) {
      out += "    track " + rightAligned(t.track, 3) + t.ids + "\n";
    }
  }
  return out;
}

}  // namespace

std::string textView(const FileReport& report) {
  if (!report.opened) return "";
  const std::size_t count = report.images.size();
  std::string out = showPath(report.path) + ": " + std::to_string(count) +
                    (count == 1 ? " image\n" : " images\n");
  for (const Image& im : report.images) out += imageLines(im);
  return out;
}

}  // namespace info
