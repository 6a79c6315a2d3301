// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "info/views.h"
#include "info/wording.h"

namespace info {

namespace {

using json = nlohmann::ordered_json;

std::string hexBytes(const std::string& bytes) {
  std::string out;
  char text[4];
  for (const char ch : bytes) {
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned char>(ch));
    out += text;
  }
  return out;
}

json orNull(std::int64_t value) {
  return value >= 0 ? json(value) : json(nullptr);
}

json orNull(const std::string& text) {
  return text.empty() ? json(nullptr) : json(text);
}

json sector(const d88::SectorPosition& at, std::int32_t n) {
  return {{"track", at.track}, {"c", at.c}, {"h", at.h}, {"r", at.r}, {"n", n}};
}

json reason(const Reason& why) {
  if (why.kind.empty()) return nullptr;
  return {{"kind", why.kind},
          {"text", why.text},
          {"sector", sector(why.at, why.n)},
          {"record", orNull(why.record)}};
}

json probe(const Probe& p) {
  return {{"disk", p.disk},
          {"sector", sector(p.at, p.n)},
          {"offset", p.offset},
          {"text", p.expected},
          {"probed", p.probed},
          {"matched", p.matched},
          {"got", p.got},
          {"seen", hexBytes(p.seen)},
          {"reason", reason(p.reason)},
          {"explanation", orNull(p.text)}};
}

json cut(const Cut& c) {
  return {{"name", c.name},
          {"length", c.length},
          {"outcome", outcomeName(c.outcome)},
          {"cut", c.outcome != Outcome::kNotCut},
          {"bytes", c.bytes},
          {"crc32", c.crc32 ? json(hex32(*c.crc32)) : json(nullptr)},
          {"reason", reason(c.reason)}};
}

json findings(const Findings& f, json& counts) {
  json places = json::array();
  for (const Finding& place : f.places) {
    json one = json::object();
    one["id"] = findingId(place.kind);
    one["text"] = place.text;
    one["track"] = orNull(place.track);
    one["record"] = orNull(place.record);
    one["records"] = orNull(place.records);
    places.push_back(std::move(one));
  }
  counts = json::object();
  for (const auto& [kind, count] : f.counts) counts[findingId(kind)] = count;
  return places;
}

json trackIds(const TrackIds& t) {
  // Objects are built in place: an initializer list would copy each one.
  json ranges = json::array();
  for (const IdRange& range : t.ranges) {
    json one = json::object();
    one["c"] = range.c;
    one["h"] = range.h;
    one["n"] = range.n;
    one["r_first"] = range.rFirst;
    one["r_last"] = range.rLast;
    one["records"] = range.records;
    ranges.push_back(std::move(one));
  }
  json out = json::object();
  out["track"] = t.track;
  out["summarised"] = t.summarised;
  out["records"] = t.records;
  out["ids"] = std::move(ranges);
  out["ids_more"] = t.moreRecords;
  return out;
}

// The checksum in record order and those of the content in logical order,
// with whether the content is a raw sector image's; null where the tracks
// were not walked.
void checksums(const Image& im, json& out) {
  if (!im.dataCrc32) {
    out["record_checksum"] = nullptr;
    out["content_checksum"] = nullptr;
    out["content_left_out"] = nullptr;
    out["content_layout"] = nullptr;
    return;
  }
  out["record_checksum"] = {{"crc32", hex32(*im.dataCrc32)},
                            {"bytes", im.dataBytes},
                            {"text", recordChecksumText(im)}};
  if (im.content) {
    const ContentChecksum& c = *im.content;
    out["content_checksum"] = {
        {"crc32", hex32(c.crc32)}, {"md5", orNull(c.md5)},
        {"sha1", orNull(c.sha1)},  {"bytes", c.bytes},
        {"sectors", c.sectors},    {"text", contentChecksumText(c)}};
  } else {
    out["content_checksum"] = nullptr;
  }
  out["content_left_out"] = orNull(im.contentLeftOut);
  json layout = {{"regular", im.geometry.has_value()},
                 {"text", layoutText(im)}};
  if (im.geometry) {
    const Geometry& g = *im.geometry;
    layout["geometry"] = {{"cylinders", g.cylinders},
                          {"heads", g.heads},
                          {"sectors", g.sectors},
                          {"sector_bytes", g.sectorBytes}};
  } else {
    layout["geometry"] = nullptr;
  }
  json why = json::array();
  for (const NotRegular& one : im.notRegular) {
    why.push_back({{"id", one.id},
                   {"track", orNull(one.track)},
                   {"text", orNull(one.text)},
                   {"explanation", orNull(notRegularText(one))}});
  }
  layout["not_regular"] = std::move(why);
  out["content_layout"] = std::move(layout);
  out["read_as_meant"] = im.readAsMeant;
  if (im.asRead) {
    const AsRead& r = *im.asRead;
    json asRead = json::object();
    if (r.content) {
      asRead["content_checksum"] = {{"crc32", hex32(r.content->crc32)},
                                    {"bytes", r.content->bytes},
                                    {"sectors", r.content->sectors}};
    } else {
      asRead["content_checksum"] = nullptr;
    }
    asRead["content_left_out"] = orNull(r.contentLeftOut);
    asRead["regular"] = r.geometry.has_value();
    out["as_read"] = std::move(asRead);
  } else {
    out["as_read"] = nullptr;
  }
}

json image(const Image& im) {
  json out = {{"index", im.index},
              {"offset", im.offset},
              {"header_read", im.headerRead}};
  if (!im.headerRead) return out;
  out["name"] = {{"text", im.name.text},
                 {"bytes", hexBytes(im.nameBytes)},
                 {"form", formName(im.name.form)}};
  out["media"] = {{"type", im.mediaType}, {"name", orNull(im.mediaName)}};
  out["write_protect"] = {{"byte", im.writeProtect},
                          {"protected", im.writeProtected}};
  out["size_field"] = im.sizeField;
  if (im.sizeAsRead) out["size_field_as_read"] = *im.sizeAsRead;
  out["file_holds"] = orNull(im.fileHolds);
  out["tracks"] = {{"present", im.tracksPresent},
                   {"usable", im.tracksUsable},
                   {"summarised", im.tracksSummarised}};
  checksums(im, out);
  json counts;
  out["findings"] = findings(im.findings, counts);
  out["finding_counts"] = counts;
  out["findings_cut_short"] = im.findings.cutShort;
  json extract = {{"disk", diskKindName(im.kind)},
                  {"probes", json::array({probe(im.program), probe(im.data)})}};
  json cuts = json::array();
  for (const Cut& c : im.cuts) cuts.push_back(cut(c));
  extract["files"] = cuts;
  out["d88extract"] = extract;
  if (im.sectorsListed) {
    json sectors = json::array();
    for (const TrackIds& t : im.sectors) sectors.push_back(trackIds(t));
    out["sectors"] = sectors;
  }
  return out;
}

// Text that is not UTF-8 (a path) goes out with U+FFFD in its place; the
// bytes themselves are in "path_bytes".
std::string dump(const json& value, int indent) {
  return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

// `text` with `margin` spaces after each newline.
std::string indented(const std::string& text, const std::string& margin) {
  std::string out;
  for (const char ch : text) {
    out += ch;
    if (ch == '\n') out += margin;
  }
  return out;
}

// One file's object as dump() would give it, indented by `indent` (-1:
// compact) and each line after the first by `margin` more, handed to
// `write` image by image: no more than one image's tree or text is held at
// a time.
void file(const FileReport& report, int indent, const std::string& margin,
          const TextSink& write) {
  json out = {{"path", report.path}};
  if (!report.pathIsUtf8) out["path_bytes"] = hexBytes(report.path);
  out["opened"] = report.opened;
  if (!report.opened) {
    out["error"] = std::strerror(report.openError);
    write(indented(dump(out, indent), margin));
    return;
  }
  out["size"] = orNull(report.size);
  out["read_error"] =
      report.ioError != 0 ? json(std::strerror(report.ioError)) : json(nullptr);
  out["format"] = report.kind == d88::DiskFileKind::kD88   ? "d88"
                  : report.kind == d88::DiskFileKind::kRaw ? "raw"
                                                           : "not-d88";
  out["not_d88"] = orNull(report.notD88);
  if (report.raw) {
    const d88::RawGeometry& g = *report.raw;
    out["raw_geometry"] = {{"media", g.media},
                           {"cylinders", g.cylinders},
                           {"heads", g.heads},
                           {"sectors", g.sectors},
                           {"sector_bytes", g.sectorBytes}};
  } else {
    out["raw_geometry"] = nullptr;
  }
  if (report.trailingOffset >= 0) {
    out["trailing_data"] = {{"offset", report.trailingOffset},
                            {"length", orNull(report.trailingLength)}};
  } else {
    out["trailing_data"] = nullptr;
  }
  json counts;
  out["findings"] = findings(report.findings, counts);
  out["finding_counts"] = counts;
  out["images"] = json::array();
  std::string text = indented(dump(out, indent), margin);
  if (report.images.empty()) {
    write(text);
    return;
  }
  // "images" is the last key: its empty list ends the text.
  const bool compact = indent < 0;
  const std::string empty = compact ? "[]}" : "[]\n" + margin + "}";
  text.resize(text.size() - empty.size());
  const std::string inner = margin + "    ";
  write(text + (compact ? "[" : "[\n" + inner));
  for (std::size_t i = 0; i < report.images.size(); ++i) {
    const std::string one =
        indented(dump(image(report.images[i]), indent), inner);
    write(i == 0 ? one : (compact ? "," : ",\n" + inner) + one);
  }
  write(compact ? "]}" : "\n" + margin + "  ]\n" + margin + "}");
}

}  // namespace

std::string jsonDocumentStart() {
  return "{\n  \"schema\": " + std::to_string(kJsonSchema) +
         ",\n  \"files\": [";
}

void jsonDocumentFile(const FileReport& report, bool first,
                      const TextSink& write) {
  // Indented as an element of "files" in the whole document: JSON text
  // holds no raw newline but between its lines.
  write(first ? "\n    " : ",\n    ");
  file(report, 2, "    ", write);
}

std::string jsonDocumentFile(const FileReport& report, bool first) {
  std::string out;
  jsonDocumentFile(report, first,
                   [&out](const std::string& text) { out += text; });
  return out;
}

std::string jsonDocumentEnd(std::size_t files) {
  return files == 0 ? "]\n}\n" : "\n  ]\n}\n";
}

void jsonLine(const FileReport& report, const TextSink& write) {
  file(report, -1, "", write);
}

std::string jsonView(const std::vector<FileReport>& reports) {
  std::string out = jsonDocumentStart();
  for (std::size_t i = 0; i < reports.size(); ++i) {
    out += jsonDocumentFile(reports[i], i == 0);
  }
  return out + jsonDocumentEnd(reports.size());
}

std::string jsonLine(const FileReport& report) {
  std::string out;
  jsonLine(report, [&out](const std::string& text) { out += text; });
  return out;
}

std::string jsonReport(const std::string& path, bool listSectors) {
  return jsonLine(analyse(path, Depth{listSectors, true}));
}

}  // namespace info
