// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "info/views.h"

namespace info {

namespace {

using json = nlohmann::ordered_json;

std::string hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

std::string hexBytes(const std::string& bytes) {
  std::string out;
  char text[4];
  for (const char ch : bytes) {
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned char>(ch));
    out += text;
  }
  return out;
}

json sector(const d88::SectorPosition& at, std::int32_t n) {
  return {{"track", at.track}, {"c", at.c}, {"h", at.h}, {"r", at.r}, {"n", n}};
}

json reason(const Reason& why) {
  if (why.kind.empty()) return nullptr;
  json out = {{"kind", why.kind},
              {"text", why.text},
              {"sector", sector(why.at, why.n)}};
  out["record"] = why.record >= 0 ? json(why.record) : json(nullptr);
  return out;
}

json probe(const Probe& p) {
  const disks::Signature& sig = *p.signature;
  json out = {{"disk", sig.disk},
              {"sector", sector({sig.track, sig.c, sig.h, sig.r}, sig.n)},
              {"offset", sig.offset},
              {"text", sig.text},
              {"probed", p.probed},
              {"matched", p.matched},
              {"got", p.got},
              {"seen", hexBytes(p.seen)},
              {"reason", reason(p.reason)}};
  return out;
}

json cut(const Cut& c) {
  return {{"name", c.name},
          {"length", c.length},
          {"cut", c.cut},
          {"bytes", c.cut ? c.kept : 0},
          {"crc32", c.cut ? json(hex32(c.crc32)) : json(nullptr)},
          {"reason", reason(c.reason)}};
}

const char* diskName(disks::DiskKind kind) {
  switch (kind) {
    case disks::DiskKind::kProgram:
      return "program";
    case disks::DiskKind::kData:
      return "data";
    case disks::DiskKind::kNone:
      break;
  }
  return "none";
}

json image(const Image& im) {
  json out = {{"index", im.index},
              {"offset", im.offset},
              {"header_read", im.headerRead}};
  if (!im.headerRead) return out;
  out["name"] = {{"text", im.name.text},
                 {"bytes", hexBytes(im.nameBytes)},
                 {"form", formName(im.name.form)}};
  out["media"] = {
      {"type", im.mediaType},
      {"name", im.mediaName.empty() ? json(nullptr) : json(im.mediaName)}};
  out["write_protect"] = {{"byte", im.writeProtect},
                          {"protected", im.writeProtected}};
  out["size_field"] = im.sizeField;
  out["file_holds"] = im.fileHolds >= 0 ? json(im.fileHolds) : json(nullptr);
  out["tracks"] = {{"present", im.tracksPresent}, {"usable", im.tracksUsable}};
  out["crc32"] = hex32(im.dataCrc32);
  out["data_bytes"] = im.dataBytes;
  json findings = json::array();
  for (const Finding& f : im.findings) {
    findings.push_back(
        {{"id", f.id},
         {"text", f.text},
         {"track", f.track >= 0 ? json(f.track) : json(nullptr)},
         {"record", f.record >= 0 ? json(f.record) : json(nullptr)},
         {"records", f.records}});
  }
  out["findings"] = findings;
  json extract = {{"disk", diskName(im.kind)},
                  {"probes", json::array({probe(im.program), probe(im.data)})}};
  json cuts = json::array();
  for (const Cut& c : im.cuts) cuts.push_back(cut(c));
  extract["files"] = cuts;
  out["d88extract"] = extract;
  if (!im.sectors.empty()) {
    json sectors = json::array();
    for (const TrackIds& t : im.sectors) {
      sectors.push_back(
          {{"track", t.track}, {"records", t.records}, {"ids", t.ids}});
    }
    out["sectors"] = sectors;
  }
  return out;
}

}  // namespace

std::string jsonView(const std::vector<FileReport>& reports) {
  json files = json::array();
  for (const FileReport& report : reports) {
    json file = {{"path", showPath(report.path)}, {"opened", report.opened}};
    if (!report.opened) {
      file["error"] = std::strerror(report.openError);
      files.push_back(file);
      continue;
    }
    file["size"] = report.size >= 0 ? json(report.size) : json(nullptr);
    file["read_error"] = report.ioError != 0
                             ? json(std::strerror(report.ioError))
                             : json(nullptr);
    json images = json::array();
    for (const Image& im : report.images) images.push_back(image(im));
    file["images"] = images;
    files.push_back(file);
  }
  const json document = {{"schema", kJsonSchema}, {"files", files}};
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace info
