// SPDX-License-Identifier: MIT
#include "info/info.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d88/version.h"
#include "info/analysis.h"
#include "info/views.h"
#include "platform/console.h"
#include "platform/options.h"

namespace info {

namespace {

constexpr char kUsage[] =
    "usage: d88info [--sectors] [--json | --json-lines] FILE...\n";
constexpr char kProgram[] = "d88info";
constexpr char kHelp[] =
    "Usage: d88info [OPTION]... FILE...\n"
    "Show what each D88 file holds: its images, what other D88 readers trip\n"
    "over in them (findings), checksums of their data, and what d88extract\n"
    "would make of each image, and why. Writes no files.\n"
    "\n"
    "      --sectors    also list every track's sector IDs\n"
    "      --json       one JSON document for the whole run\n"
    "      --json-lines one JSON object a file, one a line\n"
    "      --d88-only   read only D88 files, not raw sector images (.2d) nor\n"
    "                   other formats\n"
    "      --format=FMT read each file as FMT, d88 or raw, whatever its bytes\n"
    "                   look like\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "  --               end the options; the rest are files\n"
    "\n"
    "What a file is, is decided by its bytes, and said: a definite signature\n"
    "first (IMD, TeleDisk, DSK, NFD, FDI, DIM, HFE, MFI, SCP are read as "
    "their\n"
    "disks; ZIP, LZH, 7z, tar, gzip, bzip2 and xz archives as the disks they\n"
    "hold), then a D88 track table that agrees with its\n"
    "records against the exact size of a raw sector image (2D, 2DD, 2HD, 2HC,\n"
    "1D) and its boot sector.\n"
    "\n"
    "Exit status: 0, or 1 when a file could not be opened or read, for a\n"
    "wrong command line, or when the output could not be written.\n";

enum OptionId {
  kSectors,
  kJson,
  kJsonLines,
  kD88Only,
  kFormat,
  kHelpOption,
  kVersion
};

const platform::OptionSpec kOptions[] = {
    {kSectors, 0, "sectors", false},      {kJson, 0, "json", false},
    {kJsonLines, 0, "json-lines", false}, {kD88Only, 0, "d88-only", false},
    {kFormat, 0, "format", true},         {kHelpOption, 'h', "help", false},
    {kVersion, 'V', "version", false},
};

}  // namespace

int infoMain(int argc, char** argv) {
  platform::ConsoleStream out(stdout);
  platform::ConsoleStream err(stderr);
  platform::Messages messages(kProgram, out, err);
  auto finish = [&messages](int status) { return messages.finish(status); };
  bool listSectors = false;
  bool json = false;
  bool jsonLines = false;
  formats::FormatChoice choice = formats::FormatChoice::kAny;
  platform::CommandLine line = platform::parseCommandLine(argc, argv, kOptions);
  for (const platform::GivenOption& given : line.options) {
    switch (given.id) {
      case kSectors:
        listSectors = true;
        break;
      case kJson:
        json = true;
        break;
      case kJsonLines:
        jsonLines = true;
        break;
      case kD88Only:
        choice = formats::FormatChoice::kD88Only;
        break;
      case kFormat:
        if (line.mistake.empty() &&
            !formats::formatChoiceNamed(given.value, choice)) {
          line.mistake = "option '--format' takes d88 or raw, not '" +
                         platform::showPath(given.value) + "'";
        }
        break;
      case kHelpOption:
        out.write(kHelp);
        return finish(0);
      case kVersion:
        out.write("d88info " D88_VERSION "\n");
        return finish(0);
    }
  }
  const std::vector<std::string>& paths = line.operands;
  // Two forms of JSON at once is a mistake, not a choice made in silence.
  std::string mistake = line.mistake;
  if (mistake.empty() && json && jsonLines) {
    mistake = "options '--json' and '--json-lines' cannot be given together";
  }
  // A mistake is named before the usage line; no file gets the usage line
  // alone, and the pointer to --help only for a person.
  if (!mistake.empty() || paths.empty()) {
    messages.sayUsage(mistake, kUsage);
    return finish(1);
  }
  // Each file's report goes out as soon as it is made, and nothing of it
  // is kept: memory does not grow with the number of files.
  int status = 0;
  bool reported = false;  // a text report stands before the next one
  if (json) out.write(jsonDocumentStart());
  std::size_t reports = 0;  // an archive gives one for each disk it holds
  // A terminal of another character set would show JSON's strings with
  // \xNN, which JSON does not have: it gets them as \u escapes.
  const bool asciiOnly = out.showsOtherCharset();
  const TextSink write = [&out, asciiOnly](const std::string& text) {
    out.write(asciiOnly ? asciiJson(text) : text);
  };
  const auto report = [&](const FileReport& one) {
    if (jsonLines) {
      jsonLine(one, write);
      out.write("\n");
    } else if (json) {
      jsonDocumentFile(one, reports == 0, write);
    } else {
      const std::string text = textView(one);
      // A blank line between two files' reports, for the eye.
      if (reported && !text.empty()) out.write("\n");
      reported |= !text.empty();
      out.write(text);
    }
    ++reports;
    if (!one.notD88.empty()) {
      out.flush();
      err.write("d88info: " + one.shownPath + ": " + one.notD88 + "\n");
    }
    if (!one.archiveError.empty()) {
      status = 1;
      out.flush();
      err.write("d88info: " + one.shownPath + ": " + one.archiveError + "\n");
    } else if (!one.opened || one.ioError != 0) {
      status = 1;
      out.flush();
      err.write("d88info: cannot " +
                std::string(one.opened ? "read " : "open ") + one.shownPath +
                ": " + std::strerror(one.opened ? one.ioError : one.openError) +
                "\n");
    }
  };
  for (const std::string& path : paths) {
    analyseFile(path, Depth{listSectors, json || jsonLines, choice}, report);
  }
  if (json) out.write(jsonDocumentEnd(reports));
  return finish(status);
}

}  // namespace info
