// SPDX-License-Identifier: MIT
#include "info/wording.h"

namespace info {

// Puts results of the analysis into words. Each function reads only its arguments and returns a
// fragment without a newline, so that a caller can set it after a label or inside brackets.
// identificationText does the most: it branches on how the file's reading was decided and, where
// evidence was weighed, joins the phrases of the two evidence helpers. The functions at the end
// map enumerators to fixed words, with a fallback for the rest.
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

// The irregular case gives no reasons; checksumLines adds them. A geometry of 40, 2, 16 and 256
// begins "regular, 40 x 2 x 16 x 256".
std::string layoutText(const Image& im) {
  if (!im.geometry) return "not regular, unlike a raw sector image";
  const Geometry& g = *im.geometry;
  return "regular, " + std::to_string(g.cylinders) + " x " +
         std::to_string(g.heads) + " x " + std::to_string(g.sectors) + " x " +
         std::to_string(g.sectorBytes) +
         " (cylinders x heads x sectors x bytes), as a raw sector image "
         "holds it";
}

std::string verdictText(const Verdict& v) {
  const auto files = [](std::int32_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
  };
  std::string text;
  switch (v.state) {
    case VerdictState::kWhole:
      text = v.files == 1 ? "whole, its 1 file cut"
                          : "whole, all " + files(v.files) + " cut";
      break;
    case VerdictState::kDamaged:
      text = "damaged";
      // The total is named once, by whichever part comes first. Of 5 files, 2 not cut and 1 short
      // give "damaged, 2 of 5 files not cut, 1 short"; with none left uncut it is "damaged, 1 of 5
      // files short".
      if (v.notCut > 0) {
        text += ", " + std::to_string(v.notCut) + " of " + files(v.files) +
                " not cut";
      }
      if (v.cutShort > 0) {
        text += ", " + std::to_string(v.cutShort) +
                (v.notCut > 0 ? "" : " of " + files(v.files)) + " short";
      }
      break;
    case VerdictState::kNotRecognised:
      text = "not recognised, nothing cut";
      break;
  }
  // Findings are added whatever the state, so even a whole disk can carry them.
  if (v.findingKinds > 0) {
    text += ", with findings of " + std::to_string(v.findingKinds) +
            (v.findingKinds == 1 ? " kind" : " kinds");
  }
  return text;
}

// Joins runs of consecutive numbers: 1, 2, 3, 7 gives "1-3, 7". Only neighbours in the list are
// compared, so the items must come in rising order for the runs to be found, and a repeated number
// is written again.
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

// Detail text wins over the track number, and a negative track means there is none. Empty text
// tells checksumLines to leave out the brackets.
std::string notRegularText(const NotRegular& why) {
  if (!why.text.empty()) return why.text;
  if (why.track >= 0) return "track " + std::to_string(why.track);
  return "";
}

namespace {

std::string d88EvidenceText(const formats::D88Evidence& e) {
  if (e.strength == formats::Strength::kStrong) {
    return std::to_string(e.agree) + " of the " + std::to_string(e.examined) +
           " track entries looked at point at records of their track";
  }
  if (e.strength == formats::Strength::kWeak) {
    return "its header could be a D88 image's, but " + std::to_string(e.agree) +
           " of " + std::to_string(e.examined) +
           " track entries point at records of their track";
  }
  return "its header is no D88 image's";
}

// Dereferences the geometry, so the caller must have made sure that there is one.
std::string rawEvidenceText(const formats::RawEvidence& e) {
  std::string text = "its size is that of a raw sector image of " +
                     formats::rawGeometryText(*e.geometry);
  if (e.bootSector) text += ", and its boot sector gives that geometry";
  return text;
}

}  // namespace

std::string identificationText(const FileReport& report) {
  const formats::Identification& id = report.identified;
  switch (id.by) {
    case formats::DecidedBy::kSignature: {
      std::string text = std::string("by its signature, ") + id.signature->name;
      // The counts belong only to a file read through its format; other readings stop at the
      // signature's name.
      if (report.kind != formats::Reading::kFormat) return text;
      const std::size_t images = report.images.size();
      text += ", read as " + std::to_string(images) +
              (images == 1 ? " image" : " images");
      // A track count is given only for a single image, where it can stand for the whole file.
      if (images == 1) {
        const std::int32_t tracks = report.images[0].tracksUsable;
        text += " of " + std::to_string(tracks) +
                (tracks == 1 ? " track" : " tracks");
      }
      return text;
    }
    // Decided by the option, the reading is stated without evidence. A raw reading must come with
    // a geometry here, as the null test further down is not reached.
    case formats::DecidedBy::kOption:
      return report.kind == formats::Reading::kRaw
                 ? "as a raw sector image of " +
                       formats::rawGeometryText(*id.raw.geometry) +
                       ", as --format=raw asks"
                 : "as a D88 file, as --format=d88 asks";
    case formats::DecidedBy::kEvidence:
    case formats::DecidedBy::kDefault:
      break;
  }
  // With no raw geometry there is no rival reading to weigh, and textView drops the line on empty
  // text. This also guards rawEvidenceText below.
  if (id.raw.geometry == nullptr) return "";
  const std::string close = id.closeCall ? "a close call: " : "";
  // The chosen reading's evidence comes first and the other's after it, so the reader can judge
  // how close the choice was.
  if (id.reading == formats::Reading::kRaw) {
    return close + "as a raw sector image: " + rawEvidenceText(id.raw) +
           "; as a D88 file, " + d88EvidenceText(id.d88);
  }
  return close + "as a D88 file: " + d88EvidenceText(id.d88) + "; " +
         rawEvidenceText(id.raw) + ", but that is weaker";
}

// Returns a string literal, so the pointer stays valid and is never null. kNone and a value
// outside the enumerators both give "none"; the two functions below work the same way with their
// own fallbacks.
const char* strengthName(formats::Strength strength) {
  switch (strength) {
    case formats::Strength::kStrong:
      return "strong";
    case formats::Strength::kWeak:
      return "weak";
    case formats::Strength::kNone:
      break;
  }
  return "none";
}

const char* decidedByName(formats::DecidedBy by) {
  switch (by) {
    case formats::DecidedBy::kSignature:
      return "signature";
    case formats::DecidedBy::kEvidence:
      return "evidence";
    case formats::DecidedBy::kOption:
      return "option";
    case formats::DecidedBy::kDefault:
      break;
  }
  return "default";
}

const char* formatClassName(formats::FormatClass kind) {
  switch (kind) {
    case formats::FormatClass::kArchive:
      return "archive";
    case formats::FormatClass::kSectorImage:
      return "sector-image";
    case formats::FormatClass::kFluxImage:
      return "flux-image";
    case formats::FormatClass::kOther:
      break;
  }
  return "other";
}

}  // namespace info
