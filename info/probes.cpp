// SPDX-License-Identifier: MIT
// What stands where each recognition text should, as a sentence.

#include "info/analysis_parts.h"

namespace info {
namespace parts {

namespace {

// Printable ASCII, other bytes as dots, `\` and `"` escaped.
std::string printable(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\\' || byte == '"') out += '\\';
    // An escaped character gets its backslash above and is then added itself; the bytes 41 22 00
    // come out as A\". with the NUL as a dot.
    out += byte >= 0x20 && byte < 0x7f ? ch : '.';
  }
  return out;
}

std::string probeText(const Probe& p) {
  if (p.matched) return "";
  const std::string shown = "\"" + printable(p.seen) + "\" at byte " +
                            std::to_string(p.offset) + ", not \"" + p.expected +
                            "\"";
  // An empty reason means that all the bytes were there and only differ. Otherwise the reason
  // leads, and the bytes follow only if some were seen.
  if (p.reason.kind.empty()) return disks::sectorName(p.at) + " holds " + shown;
  return p.seen.empty() ? p.reason.text : p.reason.text + ": " + shown;
}

}  // namespace

Probe probe(const disks::Signature& signature,
            const disks::SignatureProbe& seen) {
  Probe p;
  p.disk = signature.disk;
  p.at = {signature.track, signature.c, signature.h, signature.r};
  p.n = signature.n;
  p.offset = signature.offset;
  p.expected.assign(signature.text, static_cast<std::size_t>(signature.length));
  p.probed = seen.probed;
  p.matched = seen.matched;
  p.got = seen.got;
  p.seen.assign(reinterpret_cast<const char*>(seen.seen),
                static_cast<std::size_t>(seen.seenLength));
  if (p.probed && !p.matched && seen.seenLength < signature.length) {
    p.reason = disks::explainLookup(p.at, signature.n, seen.lookup);
  }
  if (p.probed) p.text = probeText(p);
  return p;
}

}  // namespace parts
}  // namespace info
