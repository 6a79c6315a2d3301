// SPDX-License-Identifier: MIT
#include <cstdio>
#include <string>
#include <vector>

#include "info/enum_names.h"
#include "info/views.h"
#include "info/wording.h"

namespace info {

namespace {

// Turns a finished FileReport into the text a person reads. textView writes the file's heading
// lines and hands each image to imageLines, which joins the checksum, finding, probe, cut and
// track lines built by the helpers above it. Those helpers end their lines with a newline, except
// padded, rightAligned and idsLine, whose callers finish the line. Nothing here alters the report
// or keeps state between calls, so the order of the output is simply the order of the appends.
std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text
                              : text + std::string(width - text.size(), ' ');
}

// A number wider than `width` is given whole and pushes its column out, so no digit is lost. At
// width 3, 5 becomes two spaces and "5", while 1234 stays "1234".
std::string rightAligned(long long value, std::size_t width) {
  const std::string text = std::to_string(value);
  return text.size() >= width ? text
                              : std::string(width - text.size(), ' ') + text;
}

std::string probeLine(const Probe& probe) {
  return "    " + padded(probe.disk + ":", 13) + " " + probe.text + "\n";
}

std::string cutLine(const Cut& cut) {
  const std::string line = "    " + padded(cut.name, 7) + " " +
                           rightAligned(cut.length, 5) + " bytes";
  // The checksum is optional, so an absent one becomes empty text here instead of being
  // dereferenced; the kNotCut line does not use it.
  const std::string crc = cut.crc32 ? hex32(*cut.crc32) : "";
  switch (cut.outcome) {
    case Outcome::kWhole:
      return line + "  crc32 " + crc + "\n";
    case Outcome::kShort:
      return line + "  short, " + std::to_string(cut.bytes) + " bytes, crc32 " +
             crc + ": " + cut.reason.text + "\n";
    case Outcome::kNotCut:
      break;
  }
  return line + "  not cut: " + cut.reason.text + "\n";
}

std::string findingLines(const Findings& findings) {
  if (findings.counts.empty()) return "";
  std::string out = "  findings:\n";
  // Each kind walks the whole list of places, so the places of different kinds may stand mixed in
  // it and still come out grouped under their own heading.
  for (const auto& [kind, count] : findings.counts) {
    out += std::string("    ") + findingId(kind) + ", " +
           std::to_string(count) + (count == 1 ? " place:\n" : " places:\n");
    std::size_t shown = 0;
    for (const Finding& f : findings.places) {
      if (f.kind != kind || shown == kPlacesShown) continue;
      out += "      " + f.text + "\n";
      ++shown;
    }
    // The count is the kind's total, not the number of places listed: a count of 5 with 3 shown
    // ends in "... and 2 more". The comparison also keeps the unsigned subtraction from wrapping
    // when nothing is left over.
    if (static_cast<std::uint64_t>(count) > shown) {
      out += "      ... and " +
             std::to_string(static_cast<std::uint64_t>(count) - shown) +
             " more\n";
    }
  }
  return out;
}

// "(C0 H0): R1-R16 N1", "(C0 H1): R1 R5 R2 R6 N1, R7 N3", "(C1 H1): R9*5 N1".
std::string idsLine(const TrackIds& t) {
  if (!t.summarised) return ": not summarised";
  // This test has to come before front() below, which needs at least one range.
  if (t.ranges.empty()) return ": no records";
  const IdRange& first = t.ranges.front();
  std::string out =
      " (C" + std::to_string(first.c) + " H" + std::to_string(first.h) + "):";
  for (std::size_t i = 0; i < t.ranges.size(); ++i) {
    const IdRange& range = t.ranges[i];
    // A change of C, H or N from the range before starts a group. The test for the first range
    // comes first, so that `i - 1` is not evaluated at 0.
    const bool newGroup = i == 0 || range.c != t.ranges[i - 1].c ||
                          range.h != t.ranges[i - 1].h ||
                          range.n != t.ranges[i - 1].n;
    if (newGroup && i != 0) out += ",";
    // A group off the track's first cylinder or head says so.
    if (newGroup && (range.c != first.c || range.h != first.h)) {
      out += " C" + std::to_string(range.c) + " H" + std::to_string(range.h);
    }
    out += " R" + std::to_string(range.rFirst);
    // Differing ends mean a rising run, whose length the ends already tell. Equal ends with
    // several records mean one ID repeated: R 9 held by 5 records gives "R9*5".
    if (range.rFirst != range.rLast) {
      out += "-R" + std::to_string(range.rLast);
    } else if (range.records > 1) {
      out += "*" + std::to_string(range.records);
    }
    // The same comparison as for newGroup, but looking ahead, so N is written once, after the
    // group's last range. If one of the two tests changes, the other must too, or commas and N
    // values no longer pair up.
    const bool groupEnds =
        i + 1 == t.ranges.size() || t.ranges[i + 1].c != range.c ||
        t.ranges[i + 1].h != range.h || t.ranges[i + 1].n != range.n;
    if (groupEnds) out += " N" + std::to_string(range.n);
  }
  // This counts records, not ranges: those left over when the list of ranges was full.
  if (t.moreRecords > 0) {
    out += " ... and " + std::to_string(t.moreRecords) + " more";
  }
  return out;
}

// The checksum in record order and those of the content in logical order,
// in one line when the two orders give the same bytes (a disk written in
// order), and whether a raw sector image has the latter.
std::string checksumLines(const Image& im) {
  const std::string covered = im.tracksSummarised == im.tracksUsable
                                  ? std::string("all sector data")
                                  : "the sector data of " +
                                        std::to_string(im.tracksSummarised) +
                                        " of its tracks";
  std::string out;
  if (im.content) {
    const ContentChecksum& c = *im.content;
    // Both the checksum and the byte count must agree before one line may speak for both orders.
    // The crc32 line is then left out, and the content line takes over its words on what is
    // covered.
    const bool alike = c.crc32 == *im.dataCrc32 && c.bytes == im.dataBytes;
    if (!alike) {
      out += "  crc32:   " + hex32(*im.dataCrc32) + " (" +
             recordChecksumText(im) + ")\n";
    }
    out += "  content: crc32 " + hex32(c.crc32);
    if (!c.sha1.empty()) out += ", sha1 " + c.sha1;
    out += " (" +
           (alike ? covered + ", " + std::to_string(c.sectors) +
                        (c.sectors == 1 ? " sector" : " sectors") + ", " +
                        std::to_string(c.bytes) +
                        " bytes, in record order and in logical order alike"
                  : contentChecksumText(c)) +
           ")\n";
  } else {
    out += "  crc32:   " + hex32(*im.dataCrc32) + " (" +
           recordChecksumText(im) + ")\n";
    out += "  content: not checksummed: " + im.contentLeftOut + "\n";
  }
  if (im.asRead) {
    // d88extract's reader reads the bytes, not the disk as meant.
    const AsRead& r = *im.asRead;
    out += "  as read: content ";
    out += r.content ? "crc32 " + hex32(r.content->crc32) + " (" +
                           std::to_string(r.content->bytes) + " bytes)"
                     : "not checksummed (" + r.contentLeftOut + ")";
    out += ", layout ";
    out += r.geometry ? "regular" : "not regular";
    out +=
        ", as d88extract's reader reads the bytes; the content and layout "
        "lines are the disk's as meant\n";
  }
  out += "  layout:  " + layoutText(im);
  // A regular layout is complete as layoutText gives it. Otherwise the reasons follow a colon,
  // each as its id with any detail in brackets. The separator is a space before the first reason
  // and a comma from then on.
  if (im.geometry) return out + "\n";
  out += ":";
  const char* separator = " ";
  for (const NotRegular& why : im.notRegular) {
    out += separator + why.id;
    const std::string said = notRegularText(why);
    if (!said.empty()) out += " (" + said + ")";
    separator = ", ";
  }
  return out + "\n";
}

std::string imageLines(const Image& im) {
  std::string out = "image " + std::to_string(im.index) + " at offset " +
                    std::to_string(im.offset);
  // Without a header there is no size, name or media to show, so the image gets this one line and
  // nothing more.
  if (!im.headerRead) return out + ": its header cannot be read\n";
  out += ", size " + std::to_string(im.sizeField);
  if (im.sizeAsRead) {
    out += " (the reader takes it as " + std::to_string(*im.sizeAsRead) + ")";
  }
  out += ": " + verdictText(im.verdict);
  out += "\n  name:    \"" + im.name.text + "\"\n";
  char media[16];
  std::snprintf(media, sizeof media, "0x%02x",
                static_cast<unsigned>(im.mediaType));
  out += std::string("  media:   ") + media + " (" +
         (im.mediaName.empty() ? "unknown" : im.mediaName) + ")" +
         (im.writeProtected ? ", write-protected" : "") + "\n";
  out += "  tracks:  " + std::to_string(im.tracksPresent) + " present, " +
         std::to_string(im.tracksUsable) + " usable\n";
  // checksumLines dereferences dataCrc32 without a test of its own, so this check is its
  // precondition.
  if (im.dataCrc32) out += checksumLines(im);
  out += findingLines(im.findings);
  // An unrecognised image shows what the two probes said in place of a disk kind. The cuts and
  // warnings below are appended in either case.
  if (im.kind == disks::DiskKind::kNone) {
    out += "  d88extract: not recognised\n";
    out += probeLine(im.program);
    out += probeLine(im.data);
  } else {
    out += std::string("  d88extract: ") + diskKindName(im.kind) +
           " disk\n  d88extract would write:\n";
  }
  for (const Cut& cut : im.cuts) out += cutLine(cut);
  for (const std::string& text : im.replaces) {
    out += "  d88extract: warning: " + text + "\n";
  }
  if (!im.sectors.empty()) {
    out += "  sectors:\n";
    for (const TrackIds& t : im.sectors) {
      out += "    track " + rightAligned(t.track, 3) + idsLine(t) + "\n";
    }
  }
  return out;
}

}  // namespace

// Empty text means the file could not be opened or its archive failed, not that it holds no
// images: that gives "0 images". A file found not to be a D88 gets a single line with the reason.
std::string textView(const FileReport& report) {
  if (!report.opened || !report.archiveError.empty()) return "";
  if (!report.notD88.empty())
    return report.shownPath + ": " + report.notD88 + "\n";
  const std::size_t count = report.images.size();
  std::string out = report.shownPath + ": " + std::to_string(count) +
                    (count == 1 ? " image\n" : " images\n");
  const std::string taken = identificationText(report);
  if (!taken.empty()) out += "  read:    " + taken + "\n";
  for (const std::string& note : report.formatNotes) {
    out += "  format:  " + note + "\n";
  }
  out += findingLines(report.findings);
  for (const Image& im : report.images) out += imageLines(im);
  return out;
}

}  // namespace info
