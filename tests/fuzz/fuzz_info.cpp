// SPDX-License-Identifier: MIT
// Fuzz target for the inspector: the input is one D88 file. d88info's
// analysis and both its views run on it: the JSON must parse back and be
// UTF-8, and the text must be UTF-8 with no control character but the
// newline. Then d88extract runs on the same file in a scratch directory, and
// what it wrote must be what d88info said it would write: the same names,
// sizes and CRC-32s, and no file where d88info said none would be cut.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_info: %s\n", what);
  std::abort();
}

// Calls `visit` with each code point of `text`; false when it is not UTF-8.
template <typename Visit>
bool decodeUtf8(const std::string& text, Visit visit) {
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

void checkText(const std::string& text) {
  bool control = false;
  require(decodeUtf8(text,
                     [&control](std::uint32_t point) {
                       control |= (point < 0x20 && point != '\n') ||
                                  (point >= 0x7f && point < 0xa0);
                     }),
          "the text is not UTF-8");
  require(!control, "the text holds a control character");
}

void checkJson(const std::string& text) {
  require(decodeUtf8(text, [](std::uint32_t) {}), "the JSON is not UTF-8");
  const nlohmann::ordered_json parsed =
      nlohmann::ordered_json::parse(text, nullptr, false);
  require(!parsed.is_discarded(), "the JSON does not parse");
}

// Indented JSON without the spaces and newlines outside its strings: the
// compact form of the same value, as the serializer writes both.
std::string compacted(const std::string& text) {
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
  const int status = extract::extractMain(4, argv);
  if (report.ioError != 0) return;  // the run stops there; so did d88info
  require(status == 0, "d88extract failed");
  std::map<std::string, Written> want = predicted(report);
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    const auto found = want.find(name);
    require(found != want.end(), "d88extract wrote a file d88info did not");
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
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
  // The input's last byte says whether sector IDs are listed, so that the
  // fuzzer tries both; an input that lists them takes longer to check.
  d88fuzz::ParamSource params(data, size);
  const bool listSectors = (params.byte() & 1) != 0;
  const info::FileReport report =
      info::analyse(path, info::Depth{listSectors, true});
  require(report.opened, "d88info cannot open the input");
  checkText(info::textView(report));
  const std::string part = info::jsonDocumentFile(report, true);
  checkJson(info::jsonDocumentStart() + part + info::jsonDocumentEnd(1));
  const std::string line = info::jsonLine(report);
  require(line == compacted(part),
          "--json-lines gives another object than --json");
  checkExtraction(path, report);
  return 0;
}
