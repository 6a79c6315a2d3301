// SPDX-License-Identifier: MIT
// Fuzz target for the inspector: the input is one D88 file. d88info's
// analysis and both its views run on it: the text must be UTF-8 with no
// control character but the newline, and the JSON UTF-8 and well framed,
// with every image in it. JSON of ordinary size is read by a parser, and
// the document's compact form must be what --json-lines writes; larger JSON
// (a hostile layout's) is checked byte by byte for its framing only, so
// that every input stays quick. Then d88extract runs on the same file in a
// scratch directory, and what it wrote must be what d88info said it would
// write: the same names, sizes and CRC-32s, and no file where d88info said none
// would be cut.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "info/analysis.h"
#include "info/views.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

namespace fs = std::filesystem;

// The target's own checks are not the code under test: their branches are
// no coverage for the fuzzer to chase, and tracing them only slows every
// input down.
#if defined(__clang__)
#define D88_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define D88_NO_COVERAGE
#endif

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_info: %s\n", what);
  std::abort();
}

// Calls `visit` with each code point of `text`; false when it is not UTF-8.
template <typename Visit>
D88_NO_COVERAGE bool decodeUtf8(const std::string& text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t more = lead < 0x80                    ? 0
                             : lead >= 0xc2 && lead <= 0xdf ? 1
                             : lead >= 0xe0 && lead <= 0xef ? 2
                             : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                            : 9;
    if (more == 9 || text.size() - i <= more) return false;
    std::uint32_t point = more == 0 ? lead : lead & (0x3fu >> more);
    for (std::size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0u) != 0x80u) return false;
      point = point << 6 | (next & 0x3fu);
    }
    const std::uint32_t least = more == 0   ? 0
                                : more == 1 ? 0x80
                                : more == 2 ? 0x800
                                            : 0x10000;
    if (point < least || point > 0x10ffff ||
        (point >= 0xd800 && point <= 0xdfff)) {
      return false;
    }
    visit(point);
    i += more + 1;
  }
  return true;
}

D88_NO_COVERAGE void checkText(const std::string& text) {
  bool control = false;
  require(decodeUtf8(text,
                     [&control](std::uint32_t point) {
                       control |= (point < 0x20 && point != '\n') ||
                                  (point >= 0x7f && point < 0xa0);
                     }),
          "the text is not UTF-8");
  require(!control, "the text holds a control character");
}

// JSON text up to this size is read by a parser; larger text (a hostile
// file's) has its framing checked. An ordinary disk's line is some 10 KB.
constexpr std::size_t kParsedBelow = std::size_t{16} << 10;

// The framing of JSON text, in one pass and without building it: strings
// closed, with only JSON's escapes and no raw control character; outside
// them only the structural characters, the letters and digits of numbers
// and literals, spaces and newlines; brackets and braces that pair up.
D88_NO_COVERAGE void checkFraming(const std::string& text) {
  std::string open;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (inString) {
      require(ch >= 0x20, "a JSON string holds a control character");
      if (ch == '"') {
        inString = false;
      } else if (ch == '\\') {
        require(i + 1 < text.size(), "a JSON string ends in an escape");
        const char next = text[++i];
        require(next != '\0' && std::strchr("\"\\/bfnrtu", next) != nullptr,
                "a JSON string holds an unknown escape");
        if (next == 'u') {
          require(i + 4 < text.size(), "a JSON \\u escape is cut short");
          for (int k = 0; k < 4; ++k) {
            require(std::isxdigit(static_cast<unsigned char>(text[++i])) != 0,
                    "a JSON \\u escape is not hex");
          }
        }
      }
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '{' || ch == '[') {
      open += static_cast<char>(ch);
    } else if (ch == '}' || ch == ']') {
      require(!open.empty() && open.back() == (ch == '}' ? '{' : '['),
              "a JSON bracket does not pair up");
      open.pop_back();
    } else {
      // strchr finds the NUL that ends its set: a NUL byte is stray too.
      require((ch != 0 && std::strchr(":, \n-+.", ch) != nullptr) ||
                  std::isalnum(ch) != 0,
              "JSON text holds a stray character");
    }
  }
  require(!inString && open.empty(), "the JSON text is not closed");
}

// JSON text: UTF-8 and well framed; with `whole`, JSON as a parser reads
// it, checked without a tree of it built.
void checkJson(const std::string& text, bool whole) {
  require(decodeUtf8(text, [](std::uint32_t) {}), "the JSON is not UTF-8");
  checkFraming(text);
  if (whole) require(nlohmann::json::accept(text), "the JSON does not parse");
}

// The images of a file's compact object: each is an object that starts with
// its "index", a key no other object has. Inside a string a quote is
// escaped, so the key's text cannot stand there.
D88_NO_COVERAGE std::size_t imagesIn(const std::string& line) {
  const std::string key = "{\"index\":";
  std::size_t count = 0;
  for (std::size_t at = line.find(key); at != std::string::npos;
       at = line.find(key, at + key.size())) {
    ++count;
  }
  return count;
}

// Indented JSON without the spaces and newlines outside its strings: the
// compact form of the same value, as the serializer writes both.
D88_NO_COVERAGE std::string compacted(const std::string& text) {
  std::string out;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (inString) {
      out += ch;
      if (ch == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (ch == '"') {
        inString = false;
      }
    } else if (ch != ' ' && ch != '\n') {
      if (ch == '"') inString = true;
      out += ch;
    }
  }
  return out;
}

struct Written {
  std::int32_t bytes = 0;
  std::uint32_t crc32 = 0;
};

// What d88info says the directory will hold after d88extract's run: a later
// image's file replaces an earlier one of the same name.
std::map<std::string, Written> predicted(const info::FileReport& report) {
  std::map<std::string, Written> files;
  for (const info::Image& image : report.images) {
    for (const info::Cut& cut : image.cuts) {
      const bool whole = cut.outcome == info::Outcome::kWhole;
      require(whole == (cut.bytes == cut.length) ||
                  cut.outcome == info::Outcome::kNotCut,
              "a cut's outcome disagrees with its bytes");
      if (cut.outcome == info::Outcome::kNotCut) {
        require(cut.bytes == 0 && !cut.crc32, "a file not cut has bytes");
        require(!cut.reason.kind.empty(), "a file not cut has no reason");
        continue;
      }
      require(cut.crc32.has_value(), "a file cut has no CRC-32");
      require(whole || !cut.reason.kind.empty(), "a short file has no reason");
      files[cut.name] = Written{cut.bytes, *cut.crc32};
    }
  }
  return files;
}

std::uint32_t crcOf(const std::vector<std::uint8_t>& bytes) {
  // The same CRC-32 (zlib's, reflected 0xedb88320), computed apart from it.
  std::uint32_t crc = 0xffffffffu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k)
      crc = crc >> 1 ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A file's bytes, read whole.
std::vector<std::uint8_t> contents(const fs::path& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  require(in != nullptr, "cannot open a file d88extract wrote");
  std::uint8_t chunk[1 << 16];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  require(std::ferror(in) == 0, "cannot read a file d88extract wrote");
  std::fclose(in);
  return bytes;
}

void checkExtraction(const std::string& path, const info::FileReport& report) {
  const fs::path out = fs::path(d88fuzz::scratchDirectory()) / "out";
  std::error_code error;
  fs::remove_all(out, error);
  fs::create_directories(out, error);
  require(!error, "cannot make the scratch directory");
  std::string program = "d88extract";
  std::string option = "-C";
  std::string directory = out.string();
  std::string image = path;
  char* argv[] = {program.data(), option.data(), directory.data(), image.data(),
                  nullptr};
  const int status = d88fuzz::runKeepingSignals(
      [&argv] { return extract::extractMain(4, argv); });
  if (report.ioError != 0) return;  // the run stops there; so did d88info
  require(status == 0, "d88extract failed");
  std::map<std::string, Written> want = predicted(report);
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    const auto found = want.find(name);
    require(found != want.end(), "d88extract wrote a file d88info did not");
    const std::vector<std::uint8_t> bytes = contents(entry.path());
    require(static_cast<std::int64_t>(bytes.size()) == found->second.bytes,
            "a file's size is not the one d88info said");
    require(crcOf(bytes) == found->second.crc32,
            "a file's CRC-32 is not the one d88info said");
    want.erase(found);
  }
  require(want.empty(), "d88info said a file would be cut that was not");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The extractor's progress lines are of no interest here.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  if (!quiet) std::abort();

  const std::string& path = d88fuzz::writeInputFile(data, size);
  // The input's last byte says whether sector IDs are listed, and which
  // view is made and checked: the text, the JSON line, or the document with
  // the line beside it. The fuzzer tries them all, and no input pays for
  // every view of what may be megabytes of report.
  d88fuzz::ParamSource params(data, size);
  const std::uint8_t choice = params.byte();
  const bool listSectors = (choice & 1) != 0;
  const int view = (choice >> 1) % 3;
  const info::FileReport report =
      info::analyse(path, info::Depth{listSectors, view != 0});
  require(report.opened, "d88info cannot open the input");
  if (view == 0) {
    checkText(info::textView(report));
  } else {
    // The compact object first: when it is large, its framing is all that
    // is checked, and the indented document is not made.
    const std::string line = info::jsonLine(report);
    require(imagesIn(line) == report.images.size(),
            "the JSON holds another number of images");
    const bool small = line.size() < kParsedBelow;
    if (view == 2 && small) {
      const std::string part = info::jsonDocumentFile(report, true);
      require(line == compacted(part),
              "--json-lines gives another object than --json");
      checkJson(info::jsonDocumentStart() + part + info::jsonDocumentEnd(1),
                true);
    } else {
      checkJson(line, small);
    }
  }
  // An archive's disks are each a file of their own: the one report here is
  // of its first disk, where d88extract cuts them all (or, for an archive it
  // cannot read, none, with status 1).
  if (!report.member.empty() || !report.archiveError.empty()) return 0;
  checkExtraction(path, report);
  return 0;
}
