// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "info/enum_names.h"
#include "info/views.h"
#include "info/wording.h"
#include "platform/shown_text.h"

namespace info {

namespace {

std::string hexBytes(const std::string& bytes) {
  std::string out;
  char text[4];
  for (const char ch : bytes) {
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned char>(ch));
    out += text;
  }
  return out;
}

// JSON text written as it is made, laid out as nlohmann::json's dump() lays
// out the same value: `indent` spaces a level, or compact on one line when
// it is -1, and `margin` after every newline. A report of a hostile file
// comes to megabytes of JSON; written this way it is never also a tree of
// values in memory.
class JsonText {
 public:
  JsonText(int indent, const std::string& margin)
      : indent_(indent), margin_(margin) {}

  template <typename Body>
  void object(Body body) {
    open('{');
    body();
    close('}');
  }
  template <typename Body>
  void array(Body body) {
    open('[');
    body();
    close(']');
  }

  // A member of the object being written; its value follows.
  // `name` is one of the report's own keys, none of which needs escaping.
  JsonText& key(const char* name) {
    item();
    out_ += '"';
    out_ += name;
    out_ += indent_ < 0 ? "\":" : "\": ";
    afterKey_ = true;
    return *this;
  }

  void value(std::nullptr_t) { scalar("null"); }
  void value(bool holds) { scalar(holds ? "true" : "false"); }
  void value(const char* text) { value(std::string(text)); }
  void value(const std::string& text) {
    element();
    string(text);
  }
  template <typename Number,
            typename = std::enable_if_t<std::is_integral_v<Number>>>
  void value(Number number) {
    scalar(std::to_string(number));
  }
  template <typename T>
  void value(const std::optional<T>& maybe) {
    if (maybe) {
      value(*maybe);
    } else {
      value(nullptr);
    }
  }
  template <typename T>
  void field(const char* name, const T& v) {
    key(name).value(v);
  }

  // The text written since the last call.
  std::string take() { return std::exchange(out_, std::string()); }

 private:
  void scalar(const std::string& text) {
    element();
    out_ += text;
  }
  // Before a value: a member's value follows its key; anything else is an
  // item of the array being written, or the whole text.
  void element() {
    if (afterKey_) {
      afterKey_ = false;
    } else if (!levels_.empty()) {
      item();
    }
  }
  void item() {
    if (levels_.back() != 0) out_ += ',';
    levels_.back() = 1;
    newline(levels_.size());
  }
  void newline(std::size_t depth) {
    if (indent_ < 0) return;
    out_ += '\n';
    out_ += margin_;
    out_.append(depth * static_cast<std::size_t>(indent_), ' ');
  }
  void open(char bracket) {
    element();
    out_ += bracket;
    levels_.push_back(0);
  }
  void close(char bracket) {
    const bool items = levels_.back() != 0;
    levels_.pop_back();
    if (items) newline(levels_.size());
    out_ += bracket;
  }
  // As dump() escapes it: the two-character escapes, \u00xx for the other
  // control characters, every other byte as it is. Text that is not ASCII
  // goes through dump() itself, which puts U+FFFD where it is not UTF-8
  // (a path; its bytes are in "path_bytes").
  void string(const std::string& text) {
    // Most text needs no escape, which one scan of the C library finds.
    const std::size_t plain = std::strcspn(text.c_str(), kNotPlain);
    out_ += '"';
    if (plain == text.size()) {
      out_ += text;
      out_ += '"';
      return;
    }
    for (std::size_t i = plain; i < text.size(); ++i) {
      if (static_cast<unsigned char>(text[i]) >= 0x80) {
        out_.pop_back();
        out_ += nlohmann::json(text).dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
      }
    }
    out_.append(text, 0, plain);
    for (const char ch : text.substr(plain)) {
      switch (ch) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          if (static_cast<unsigned char>(ch) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          static_cast<unsigned>(ch));
            out_ += escape;
          } else {
            out_ += ch;
          }
      }
    }
    out_ += '"';
  }

  // What a string may hold and still be written as it is: anything but the
  // control characters, the quote, the backslash and the bytes of text that
  // is not ASCII. A NUL byte ends the scan too.
  static constexpr char kNotPlain[] =
      "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
      "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f"
      "\"\\"
      "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
      "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f"
      "\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf"
      "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbd\xbe\xbf"
      "\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf"
      "\xd0\xd1\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf"
      "\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef"
      "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff";

  int indent_;
  const std::string& margin_;
  std::string out_;
  std::string levels_;  // by open bracket: 1 once it has an item
  bool afterKey_ = false;
};

std::optional<std::int64_t> orNull(std::int64_t value) {
  if (value < 0) return std::nullopt;
  return value;
}

std::optional<std::string> orNull(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

void sector(JsonText& j, const d88::SectorPosition& at, std::int32_t n) {
  j.object([&] {
    j.field("track", at.track);
    j.field("c", at.c);
    j.field("h", at.h);
    j.field("r", at.r);
    j.field("n", n);
  });
}

void reason(JsonText& j, const Reason& why) {
  if (why.kind.empty()) {
    j.value(nullptr);
    return;
  }
  j.object([&] {
    j.field("kind", why.kind);
    j.field("text", why.text);
    sector(j.key("sector"), why.at, why.n);
    j.field("record", orNull(why.record));
  });
}

void probe(JsonText& j, const Probe& p) {
  j.object([&] {
    j.field("disk", p.disk);
    sector(j.key("sector"), p.at, p.n);
    j.field("offset", p.offset);
    j.field("text", p.expected);
    j.field("probed", p.probed);
    j.field("matched", p.matched);
    j.field("got", p.got);
    j.field("seen", hexBytes(p.seen));
    reason(j.key("reason"), p.reason);
    j.field("explanation", orNull(p.text));
  });
}

void cut(JsonText& j, const Cut& c) {
  j.object([&] {
    j.field("name", c.name);
    j.field("length", c.length);
    j.field("outcome", outcomeName(c.outcome));
    j.field("cut", c.outcome != Outcome::kNotCut);
    j.field("bytes", c.bytes);
    if (c.crc32) {
      j.field("crc32", hex32(*c.crc32));
    } else {
      j.field("crc32", nullptr);
    }
    reason(j.key("reason"), c.reason);
    if (c.replacedBy >= 0) {
      j.field("replaced_by", c.replacedBy);
    } else {
      j.field("replaced_by", nullptr);
    }
  });
}

// "findings" and "finding_counts".
void findings(JsonText& j, const Findings& f) {
  j.key("findings").array([&] {
    for (const Finding& place : f.places) {
      j.object([&] {
        j.field("id", findingId(place.kind));
        j.field("text", place.text);
        j.field("track", orNull(place.track));
        j.field("record", orNull(place.record));
        j.field("records", orNull(place.records));
      });
    }
  });
  j.key("finding_counts").object([&] {
    for (const auto& [kind, count] : f.counts) {
      j.field(findingId(kind), count);
    }
  });
}

void trackIds(JsonText& j, const TrackIds& t) {
  j.object([&] {
    j.field("track", t.track);
    j.field("summarised", t.summarised);
    j.field("records", t.records);
    j.key("ids").array([&] {
      for (const IdRange& range : t.ranges) {
        j.object([&] {
          j.field("c", range.c);
          j.field("h", range.h);
          j.field("n", range.n);
          j.field("r_first", range.rFirst);
          j.field("r_last", range.rLast);
          j.field("records", range.records);
        });
      }
    });
    j.field("ids_more", t.moreRecords);
  });
}

// The checksum in record order and those of the content in logical order,
// with whether the content is a raw sector image's; null where the tracks
// were not walked.
void checksums(JsonText& j, const Image& im) {
  if (!im.dataCrc32) {
    j.field("record_checksum", nullptr);
    j.field("content_checksum", nullptr);
    j.field("content_left_out", nullptr);
    j.field("content_layout", nullptr);
    return;
  }
  j.key("record_checksum").object([&] {
    j.field("crc32", hex32(*im.dataCrc32));
    j.field("bytes", im.dataBytes);
    j.field("text", recordChecksumText(im));
  });
  if (im.content) {
    const ContentChecksum& c = *im.content;
    j.key("content_checksum").object([&] {
      j.field("crc32", hex32(c.crc32));
      j.field("md5", orNull(c.md5));
      j.field("sha1", orNull(c.sha1));
      j.field("bytes", c.bytes);
      j.field("sectors", c.sectors);
      j.field("text", contentChecksumText(c));
    });
  } else {
    j.field("content_checksum", nullptr);
  }
  j.field("content_left_out", orNull(im.contentLeftOut));
  j.key("content_layout").object([&] {
    j.field("regular", im.geometry.has_value());
    j.field("text", layoutText(im));
    if (im.geometry) {
      const Geometry& g = *im.geometry;
      j.key("geometry").object([&] {
        j.field("cylinders", g.cylinders);
        j.field("heads", g.heads);
        j.field("sectors", g.sectors);
        j.field("sector_bytes", g.sectorBytes);
      });
    } else {
      j.field("geometry", nullptr);
    }
    j.key("not_regular").array([&] {
      for (const NotRegular& one : im.notRegular) {
        j.object([&] {
          j.field("id", one.id);
          j.field("track", orNull(one.track));
          j.field("text", orNull(one.text));
          j.field("explanation", orNull(notRegularText(one)));
        });
      }
    });
  });
  j.field("read_as_meant", im.readAsMeant);
  if (!im.asRead) {
    j.field("as_read", nullptr);
    return;
  }
  const AsRead& r = *im.asRead;
  j.key("as_read").object([&] {
    if (r.content) {
      j.key("content_checksum").object([&] {
        j.field("crc32", hex32(r.content->crc32));
        j.field("bytes", r.content->bytes);
        j.field("sectors", r.content->sectors);
      });
    } else {
      j.field("content_checksum", nullptr);
    }
    j.field("content_left_out", orNull(r.contentLeftOut));
    j.field("regular", r.geometry.has_value());
  });
}

void image(JsonText& j, const Image& im) {
  j.object([&] {
    j.field("index", im.index);
    j.field("offset", im.offset);
    j.field("header_read", im.headerRead);
    if (!im.headerRead) return;
    j.key("name").object([&] {
      j.field("text", im.name.text);
      j.field("bytes", hexBytes(im.nameBytes));
      j.field("form", formName(im.name.form));
    });
    j.key("media").object([&] {
      j.field("type", im.mediaType);
      j.field("name", orNull(im.mediaName));
    });
    j.key("write_protect").object([&] {
      j.field("byte", im.writeProtect);
      j.field("protected", im.writeProtected);
    });
    j.key("verdict").object([&] {
      const Verdict& v = im.verdict;
      j.field("state", verdictName(v.state));
      j.field("files", v.files);
      j.field("whole", v.whole);
      j.field("short", v.cutShort);
      j.field("not_cut", v.notCut);
      j.field("finding_kinds", v.findingKinds);
      j.field("text", verdictText(v));
    });
    j.field("size_field", im.sizeField);
    if (im.sizeAsRead) j.field("size_field_as_read", *im.sizeAsRead);
    j.field("file_holds", orNull(im.fileHolds));
    j.key("tracks").object([&] {
      j.field("present", im.tracksPresent);
      j.field("usable", im.tracksUsable);
      j.field("summarised", im.tracksSummarised);
    });
    checksums(j, im);
    findings(j, im.findings);
    j.field("findings_cut_short", im.findings.cutShort);
    j.key("d88extract").object([&] {
      j.field("disk", diskKindName(im.kind));
      j.key("probes").array([&] {
        probe(j, im.program);
        probe(j, im.data);
      });
      j.key("files").array([&] {
        for (const Cut& c : im.cuts) cut(j, c);
      });
    });
    if (im.sectorsListed) {
      j.key("sectors").array([&] {
        for (const TrackIds& t : im.sectors) trackIds(j, t);
      });
    }
  });
}

// One file's object, indented by `indent` (-1: compact) and each line after
// the first by `margin` more, handed to `write` image by image: no more than
// one image's text is held at a time.
// What the file was taken for, the evidence of each reading, and the words.
void identified(JsonText& j, const FileReport& report) {
  const formats::Identification& id = report.identified;
  j.key("identified").object([&] {
    j.field("by", decidedByName(id.by));
    if (id.signature != nullptr) {
      j.key("signature").object([&] {
        j.field("id", id.signature->id);
        j.field("name", id.signature->name);
        j.field("class", formatClassName(id.signature->kind));
      });
    } else {
      j.field("signature", nullptr);
    }
    if (id.d88.headerRead) {
      j.key("d88_evidence").object([&] {
        j.field("strength", strengthName(id.d88.strength));
        j.field("weighed", id.d88.weighed);
        j.field("media_known", id.d88.knownMedia);
        j.field("size_mended", id.d88.sizeMended);
        j.field("tracks_examined", id.d88.examined);
        j.field("tracks_agreeing", id.d88.agree);
        j.field("plausible", id.d88.plausible);
      });
    } else {
      j.field("d88_evidence", nullptr);
    }
    if (id.raw.geometry != nullptr) {
      j.key("raw_evidence").object([&] {
        j.field("strength", strengthName(id.raw.strength));
        j.field("boot_sector", id.raw.bootSector);
      });
    } else {
      j.field("raw_evidence", nullptr);
    }
    j.field("close_call", id.closeCall);
    j.field("text", orNull(identificationText(report)));
  });
  j.key("format_notes").array([&] {
    for (const std::string& note : report.formatNotes) j.value(note);
  });
}

void file(const FileReport& report, int indent, const std::string& margin,
          const TextSink& write) {
  JsonText j(indent, margin);
  j.object([&] {
    j.field("path", report.path);
    if (!report.pathIsUtf8) j.field("path_bytes", hexBytes(report.path));
    // As the text view and the messages show it, for a reader (the page)
    // that shows the path as the tools do.
    j.field("path_shown", platform::showPath(report.path));
    // The bounds the text view and the reader keep, for a reader that says
    // them: the places of a kind the text gives first, the images a file
    // is read as at most.
    j.key("limits").object([&] {
      j.field("places_first", kPlacesShown);
      j.field("images", d88::kMaxImages);
    });
    j.field("member", orNull(report.member));
    j.field("opened", report.opened);
    if (!report.opened) {
      j.field("error", std::strerror(report.openError));
      return;
    }
    j.field("size", orNull(report.size));
    if (report.ioError != 0) {
      j.field("read_error", std::strerror(report.ioError));
    } else {
      j.field("read_error", nullptr);
    }
    j.field("archive_error", orNull(report.archiveError));
    j.field("format", report.kind == formats::Reading::kD88   ? "d88"
                      : report.kind == formats::Reading::kRaw ? "raw"
                      : report.kind == formats::Reading::kFormat
                          ? report.identified.signature->id
                          : "not-d88");
    j.field("not_d88", orNull(report.notD88));
    identified(j, report);
    if (report.raw) {
      const formats::RawGeometry& g = *report.raw;
      j.key("raw_geometry").object([&] {
        j.field("media", g.media);
        j.field("cylinders", g.cylinders);
        j.field("heads", g.heads);
        j.field("sectors", g.sectors);
        j.field("sector_bytes", g.sectorBytes);
      });
    } else {
      j.field("raw_geometry", nullptr);
    }
    if (report.trailingOffset >= 0) {
      j.key("trailing_data").object([&] {
        j.field("offset", report.trailingOffset);
        j.field("length", orNull(report.trailingLength));
      });
    } else {
      j.field("trailing_data", nullptr);
    }
    findings(j, report.findings);
    j.key("images").array([&] {
      for (const Image& im : report.images) {
        image(j, im);
        write(j.take());
      }
    });
  });
  write(j.take());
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

std::string asciiJson(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  const auto add = [&out](std::uint32_t unit) {  // unit: 16 bits
    static const char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
      out += kHex[(unit >> shift) & 0xf];
    }
  };
  for (std::size_t at = 0; at < json.size();) {
    if (static_cast<unsigned char>(json[at]) < 0x80) {
      out += json[at++];
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t length = platform::utf8Length(json, at, code);
    if (length == 0) {  // the views write UTF-8; a stray byte shows as such
      add(0xfffd);
      ++at;
      continue;
    }
    if (code > 0xffff) {
      code -= 0x10000;
      add(0xd800 + (code >> 10));
      add(0xdc00 + (code & 0x3ff));
    } else {
      add(code);
    }
    at += length;
  }
  return out;
}

}  // namespace info
