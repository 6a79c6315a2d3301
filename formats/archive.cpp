// SPDX-License-Identifier: MIT
#include "formats/archive.h"

#include <algorithm>
#include <clocale>

#ifdef D88_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

#include "formats/identify.h"

namespace formats {

#ifndef D88_HAVE_LIBARCHIVE

bool archivesRead() { return false; }

ArchiveContents readArchive(const std::uint8_t*, std::size_t,
                            const std::string&) {
  ArchiveContents contents;
  contents.error =
      "this build reads no archives (it was built without "
      "libarchive)";
  return contents;
}

#else

namespace {

// The name of a stream compressed alone: its file's, less the extension.
std::string streamName(const std::string& fileName) {
  std::string base = fileName;
  const std::size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base.empty() ? "data" : base;
}

struct Budget {
  std::int64_t unpackLeft;
  bool convertNames = true;  // member names read as Shift_JIS
  std::int32_t membersLeft = kMaxMembers;
  bool membersNoted = false;
};

void note(ArchiveContents& out, const std::string& text) {
  out.notes.push_back(text);
}

// Reads the archive in `bytes` into `out`, its members' names after
// `prefix`, archives among them `depth` levels further down.
bool readLevel(const std::uint8_t* bytes, std::size_t length,
               const std::string& fileName, const std::string& prefix,
               int depth, Budget& budget, ArchiveContents& out) {
  struct archive* a = archive_read_new();
  if (a == nullptr) {
    out.error = "libarchive could not start";
    return false;
  }
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  archive_read_support_format_raw(a);
  // Japanese archives name their members in Shift_JIS: without being told,
  // the LZH reader of a build with iconv fails on such a name.
  if (budget.convertNames) archive_read_set_options(a, "hdrcharset=CP932");
  bool ok = true;
  if (archive_read_open_memory(a, bytes, length) != ARCHIVE_OK) {
    const char* why = archive_error_string(a);
    out.error = why != nullptr ? why : "it is no archive libarchive reads";
    archive_read_free(a);
    return false;
  }
  struct archive_entry* entry = nullptr;
  // On the heap: the page's stack is small, and archives nest.
  std::vector<std::uint8_t> block(std::size_t{1} << 16);
  for (;;) {
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      const char* why = archive_error_string(a);
      out.error = why != nullptr ? why : "it cannot be read";
      ok = false;
      break;
    }
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    if (budget.membersLeft == 0) {
      if (!budget.membersNoted) {
        note(out, "only the first " + std::to_string(kMaxMembers) +
                      " members are looked at");
        budget.membersNoted = true;
      }
      break;
    }
    --budget.membersLeft;
    const bool raw = archive_format(a) == ARCHIVE_FORMAT_RAW;
    const char* path = archive_entry_pathname(entry);
    const std::string name =
        prefix + (raw || path == nullptr ? streamName(fileName) : path);
    if (archive_entry_is_encrypted(entry)) {
      out.error = name + " is encrypted";
      ok = false;
      break;
    }
    ArchiveMember member;
    member.name = name;
    std::string bound;  // the bound the member passed
    for (;;) {
      const la_ssize_t got = archive_read_data(a, block.data(), block.size());
      if (got == 0) break;
      if (got < 0) {
        const char* why = archive_error_string(a);
        out.error = name + ": " + (why != nullptr ? why : "it cannot be read");
        ok = false;
        break;
      }
      const auto n = static_cast<std::int64_t>(got);
      const auto held = static_cast<std::int64_t>(member.bytes.size());
      if (held + n > kMaxMemberBytes) {
        bound = std::to_string(kMaxMemberBytes >> 20) +
                " MiB, the most a member may hold";
        break;
      }
      if (n > budget.unpackLeft) {
        bound = "the archive's size allows (a compression ratio of " +
                std::to_string(kMaxRatio) + ", at most " +
                std::to_string(kMaxUnpacked >> 20) + " MiB in all)";
        break;
      }
      budget.unpackLeft -= n;
      member.bytes.insert(member.bytes.end(), block.begin(),
                          block.begin() + got);
    }
    if (!ok) break;
    if (!bound.empty()) {
      // What is past a bound is not read: the member is passed over whole.
      note(out, name + " is passed over: it unpacks to more than " + bound);
      continue;
    }
    const std::int32_t look = static_cast<std::int32_t>(
        std::min<std::size_t>(member.bytes.size(), kSignatureBytes));
    const Signature* s =
        findSignature(member.bytes.data(), look,
                      static_cast<std::int64_t>(member.bytes.size()));
    if (s != nullptr && s->kind == FormatClass::kArchive) {
      if (depth == 0) {
        note(out, name +
                      " is an archive inside an archive inside an "
                      "archive, and is not opened");
        continue;
      }
      ArchiveContents inner;
      if (!readLevel(member.bytes.data(), member.bytes.size(), name,
                     name + ": ", depth - 1, budget, inner)) {
        note(out, name + " cannot be read: " + inner.error);
      }
      for (ArchiveMember& m : inner.members)
        out.members.push_back(std::move(m));
      for (std::string& n : inner.notes) out.notes.push_back(std::move(n));
      continue;
    }
    out.members.push_back(std::move(member));
  }
  archive_read_free(a);
  return ok;
}

}  // namespace

bool archivesRead() { return true; }

ArchiveContents readArchive(const std::uint8_t* bytes, std::size_t length,
                            const std::string& fileName) {
  Budget budget;
  budget.unpackLeft = std::min<std::int64_t>(
      kMaxUnpacked,
      std::max<std::int64_t>(kRatioFloor,
                             kMaxRatio * static_cast<std::int64_t>(length)));
  const Budget start = budget;
  // Member names are read as Shift_JIS, as Japanese archives write them,
  // and converted to UTF-8: the locale's character set while the archive is
  // read, whatever the run's is (an LZH reader that cannot convert a name
  // stops at it).
  const char* was = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = was != nullptr ? was : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  ArchiveContents out;
  const bool converted = readLevel(bytes, length, fileName, "", 1, budget, out);
  std::setlocale(LC_CTYPE, saved.c_str());
  if (converted) return out;
  // A build that converts no names (without iconv: the page) reads them as
  // they stand, in the run's own locale.
  ArchiveContents asTheyStand;
  budget = start;
  budget.convertNames = false;
  if (readLevel(bytes, length, fileName, "", 1, budget, asTheyStand)) {
    return asTheyStand;
  }
  out.members.clear();
  return out;
}

#endif

}  // namespace formats
