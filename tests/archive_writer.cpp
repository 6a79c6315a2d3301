// SPDX-License-Identifier: MIT
#include "tests/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>

namespace d88test {

namespace {

// LZH's CRC-16 (the ARC one: polynomial 0xa001, reflected, from 0).
std::uint16_t crc16(const Bytes& bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t b : bytes) {
    // Each byte goes into the low half and is shifted out lowest bit first, which is what the
    // reflected polynomial needs. The single byte 0x01 gives 0xc0c1, and empty data gives 0.
    crc = static_cast<std::uint16_t>(crc ^ b);
    for (int i = 0; i < 8; ++i) {
      crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xa001
                                                 : crc >> 1);
    }
  }
  return crc;
}

// Appends the lowest byte first whatever the host's byte order: 0x5a210000 goes out as 00 00 21
// 5a.
void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Level 0 headers, method -lh0- (stored), then the data; a 0 ends it.
Bytes lzh(const Members& members) {
  Bytes out;
  for (const auto& [name, data] : members) {
    Bytes h;
    h.push_back(0);  // header size, below
    h.push_back(0);  // checksum, below
    for (const char c : std::string("-lh0-"))
      h.push_back(static_cast<std::uint8_t>(c));
    // The packed size, then the original size: equal, since the data is stored as it is.
    put32(h, static_cast<std::uint32_t>(data.size()));
    put32(h, static_cast<std::uint32_t>(data.size()));
    put32(h, 0x5a210000);  // an MS-DOS time
    h.push_back(0x20);     // attribute
    h.push_back(0);        // level 0
    h.push_back(static_cast<std::uint8_t>(name.size()));
    for (const char c : name) h.push_back(static_cast<std::uint8_t>(c));
    // Taken over the member's data alone, not the header, and stored low byte first.
    const std::uint16_t crc = crc16(data);
    h.push_back(static_cast<std::uint8_t>(crc));
    h.push_back(static_cast<std::uint8_t>(crc >> 8));
    // The size leaves out its own byte and the checksum's. A five-character name makes h 29 bytes
    // long, so 27 is written here.
    h[0] = static_cast<std::uint8_t>(h.size() - 2);
    std::uint8_t sum = 0;
    // The sum, modulo 256, covers everything after the first two bytes, so it has to wait until
    // the name and CRC are in place.
    for (std::size_t i = 2; i < h.size(); ++i) sum += h[i];
    h[1] = sum;
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), data.begin(), data.end());
  }
  out.push_back(0);
  return out;
}

}  // namespace

Bytes writeArchive(const std::string& kind, const Members& members,
                   const std::string& passphrase) {
  if (kind == "lzh") return lzh(members);
  struct archive* a = archive_write_new();
  const bool stream = kind == "gz" || kind == "bz2" || kind == "xz";
  if (kind == "zip" || kind == "zip-stored") {
    archive_write_set_format_zip(a);
    if (kind == "zip-stored")
      archive_write_set_options(a, "zip:compression=store");
  } else if (kind == "7z") {
    archive_write_set_format_7zip(a);
  } else if (kind == "tar") {
    archive_write_set_format_pax_restricted(a);
  } else {
    // The raw format adds no headers of its own, so the output is just the member's data passed
    // through the filter chosen below.
    archive_write_set_format_raw(a);
  }
  if (kind == "gz") archive_write_add_filter_gzip(a);
  if (kind == "bz2") archive_write_add_filter_bzip2(a);
  if (kind == "xz") archive_write_add_filter_xz(a);
  if (!passphrase.empty()) {
    archive_write_set_options(a, "zip:encryption=zipcrypt");
    archive_write_set_passphrase(a, passphrase.c_str());
  }
  // Room enough for the members, stored, and the archive's own bytes.
  std::size_t room = 1 << 16;
  for (const auto& member : members) room += member.second.size() + 1024;
  Bytes out(room);
  std::size_t used = 0;
  // libarchive writes straight into out and keeps the count in used, so out must not be resized or
  // moved until the archive is closed.
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& [name, data] : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    // The size has to be set before the header is written, as formats such as tar record it there.
    archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(a, entry);
    archive_write_data(a, data.data(), data.size());
    archive_entry_free(entry);
    // The raw format takes a single entry.
    if (stream) break;
  }
  // Closing flushes what is still buffered and writes any trailer, such as a ZIP's central
  // directory. Only then is used final, and out can be cut to it.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

}  // namespace d88test
