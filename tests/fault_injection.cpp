// SPDX-License-Identifier: MIT
// Fails every system call of a run of d88extract, one at a time, and checks
// that nothing is lost or hidden: for each call the tool makes on the image
// and its outputs, its calls in a clean run are counted, and then the tool is
// run once for each call number K with only that call failing (strace's
// fault injection), in a directory that already holds older versions of
// every output. After each run:
//   - the tool ended by itself, with status 0 or 1;
//   - each output holds its old bytes or exactly what a clean run writes (a
//     file short because the image lacks data is short in the clean run too,
//     and its warning is given, or the status is 1);
//   - an output left old that a clean run replaces is explained on standard
//     error, and then the status is 1;
//   - status 0 only when every output is what a clean run writes;
//   - a call that fails on an output's temporary file (its open, a write,
//     its close, setting its mode, its link or rename) leaves that output old
//     with "cannot write NAME" and status 1, even when its bytes happen to be
//     whole; only owner, group, ACL and extended attributes that cannot be
//     set are dropped quietly;
//   - nothing but the outputs is left in the directory.
// A call that the dynamic loader makes before the program starts is passed
// over: the loader says so in its own words.
//
//   d88_fault_injection TOOL
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/console_texts.h"
#include "tests/d88_builder.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using d88test::shellQuote;

struct Outcome {
  int status = -1;  // -1: ended by a signal or a time-out
  std::string out, err;
  std::map<std::string, Bytes> files;  // what the directory holds
  std::string trace;                   // strace's log, with -y
};

// The output whose temporary file the call that strace failed on purpose in
// `trace` was on, when a failure of that call must fail the output; ""
// otherwise. A temporary file is unnamed (O_TMPFILE, "(deleted)" as -y shows
// it) or has one of the tool's short names, which say nothing of the output:
// that is the one the last look (newfstatat) before the call named.
std::string mustFailOutput(const std::string& trace,
                           const std::vector<std::string>& names) {
  static const char* const kCalls[] = {" openat(", " write(",  " close(",
                                       " fchmod(", " rename(", " renameat(",
                                       " linkat("};
  std::istringstream lines(trace);
  std::string output;  // the one looked at last
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" newfstatat(") != std::string::npos) {
      for (const std::string& name : names) {
        if (line.find(", \"" + name + "\",") != std::string::npos) {
          output = name;
        }
      }
    }
    if (line.find("(INJECTED)") == std::string::npos) continue;
    bool counts = false;
    for (const char* call : kCalls) {
      counts = counts || line.find(call) != std::string::npos;
    }
    const bool onTemporary = line.find("O_TMPFILE") != std::string::npos ||
                             line.find("(deleted)") != std::string::npos ||
                             line.find("/.d88-") != std::string::npos ||
                             line.find("\".d88-") != std::string::npos;
    return counts && onTemporary ? output : "";
  }
  return "";
}

std::string readText(const std::string& path) {
  const Bytes bytes = d88test::readWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class Injector {
 public:
  Injector(std::string tool, std::string image, std::vector<std::string> names)
      : tool_(std::move(tool)),
        image_(std::move(image)),
        names_(std::move(names)) {}

  // One run in a fresh directory holding the old outputs; `strace` is the
  // strace options, or "" for a run of the tool alone. `call` is traced,
  // and newfstatat, which tells which output the calls after it are on.
  Outcome run(const std::string& strace) const {
    const d88test::TempDir work;
    const d88test::TempDir logs;
    for (const std::string& name : names_) work.write(name, oldBytes(name));
    std::string command = "cd " + shellQuote(work.path()) + " && LC_ALL=C ";
    command += "timeout 60 ";
    if (!strace.empty()) {
      // -y: descriptors with their files, to tell which file a call was on.
      command += "strace -f -qq -y -o " + shellQuote(logs.file("trace")) + " " +
                 strace + " ";
    }
    command += shellQuote(tool_) + " " + shellQuote(image_) + " </dev/null >" +
               shellQuote(logs.file("out")) + " 2>" +
               shellQuote(logs.file("err"));
    Outcome outcome;
    const int status = std::system(command.c_str());
    outcome.status =
        status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readText(logs.file("out"));
    outcome.err = readText(logs.file("err"));
    trace_ = readText(logs.file("trace"));
    outcome.trace = trace_;
    for (const std::string& name : d88test::listDirectory(work.path())) {
      outcome.files[name] = d88test::readWholeFile(work.file(name));
    }
    return outcome;
  }

  // How many times a clean run makes `call`.
  int count(const std::string& call) const {
    run("-e trace=" + call);
    std::istringstream lines(trace_);
    int calls = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(call + "(") != std::string::npos &&
          line.find("resumed>") == std::string::npos) {
        ++calls;
      }
    }
    return calls;
  }

  static Bytes oldBytes(const std::string& name) {
    const std::string text = "an older " + name + "\n";
    return Bytes(text.begin(), text.end());
  }

 private:
  std::string tool_, image_;
  std::vector<std::string> names_;
  mutable std::string trace_;
};

// The image did not open.
const std::string& kCannotOpen = d88test::kCannotOpenLine;

// What went wrong in `got`, a run with one call failing, against `clean`;
// empty when all is well.
std::string check(const Outcome& got, const Outcome& clean,
                  const std::vector<std::string>& names) {
  std::string wrong;
  if (got.status != 0 && got.status != 1) {
    return "did not end by itself with status 0 or 1";
  }
  // A message that ends the run explains every file it left old.
  const bool runEnded =
      got.err.find("d88extract: cannot read ") != std::string::npos ||
      got.err.find(kCannotOpen) != std::string::npos;
  bool allNew = true;
  for (const std::string& name : names) {
    const auto at = got.files.find(name);
    if (at == got.files.end()) {
      wrong += name + " is gone; ";
      allNew = false;
      continue;
    }
    const Bytes& want = clean.files.at(name);
    if (at->second == want) continue;
    allNew = false;
    if (at->second != Injector::oldBytes(name)) {
      wrong += name + " is neither old nor new; ";
    } else if (!runEnded && got.err.find("d88extract: cannot write " + name +
                                         ":") == std::string::npos) {
      wrong += name + " left old without a word; ";
    }
  }
  if (!allNew && got.status != 1) wrong += "status 0 with files left old; ";
  const std::string failed = mustFailOutput(got.trace, names);
  if (!failed.empty()) {
    const auto at = got.files.find(failed);
    if (at == got.files.end() || at->second != Injector::oldBytes(failed)) {
      wrong += failed + " replaced though its temporary file failed; ";
    }
    if (got.err.find("cannot write " + failed + ":") == std::string::npos) {
      wrong += failed + "'s failure not told; ";
    }
    if (got.status != 1) wrong += "status 0 with a failed output; ";
  }
  if (got.files.size() != names.size()) wrong += "other files left behind; ";
  // A short file's warning comes with it, unless the warning itself could
  // not be written, which the status then tells.
  std::istringstream warnings(clean.err);
  for (std::string line; std::getline(warnings, line);) {
    const std::string warning = "d88extract: warning: ";
    const std::size_t colon = line.find(':', warning.size());
    if (line.rfind(warning, 0) != 0 || colon == std::string::npos) continue;
    const std::string name =
        line.substr(warning.size(), colon - warning.size());
    const auto at = got.files.find(name);
    if (at != got.files.end() && at->second == clean.files.at(name) &&
        got.err.find(line) == std::string::npos && got.status != 1) {
      wrong += name + " is short without its warning; ";
    }
  }
  return wrong;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TOOL\n", argv[0]);
    return 2;
  }
  // A program disk whose DRIVER takes two reads, then a data disk whose
  // VOICE the image cuts short.
  d88test::D88Builder b;
  d88test::addSpreadProgramDisk(b);
  d88test::addDataDisk(b, 0x5a, {69});
  b.track(69).sector({34, 1, 1, 1}, d88test::saltedData(69, 1, 0x5a));
  const d88test::TempDir inputs;
  const std::string image = inputs.write("disk.d88", b.build());

  std::vector<std::string> names = {"DRIVER", "VOICE"};
  for (int k = 0; k < 25; ++k) {
    char name[8];
    std::snprintf(name, sizeof name, "MUS%02d", k);
    names.push_back(name);
  }
  const Injector injector(std::filesystem::absolute(argv[1]).string(), image,
                          names);
  const Outcome clean = injector.run("");
  if (clean.status != 0 || clean.files.size() != names.size() ||
      clean.err.find("d88extract: warning: VOICE:") == std::string::npos) {
    std::fprintf(stderr, "the clean run is not as expected (status %d):\n%s",
                 clean.status, clean.err.c_str());
    return 1;
  }

  struct Fault {
    const char* call;
    const char* error;
  };
  const Fault faults[] = {
      {"openat", "EIO"},
      {"read", "EIO"},
      {"pread64", "EIO"},
      {"lseek", "EIO"},
      {"write", "EIO"},
      {"close", "EIO"},
      {"renameat", "EIO"},
      {"linkat", "EIO"},
      {"newfstatat", "EIO"},
      {"fstat", "EIO"},
      {"unlinkat", "EIO"},
      {"write", "ENOSPC"},
      {"close", "ENOSPC"},
      // What a replaced file keeps: only its mode is a must.
      {"faccessat2", "EIO"},
      {"llistxattr", "EIO"},
      {"fchmod", "EIO"},
      {"fchown", "EPERM"},
      {"flistxattr", "EIO"},
      {"fgetxattr", "EIO"},
      {"fsetxattr", "EIO"},
  };
  int runs = 0;
  int passed = 0;
  int failed = 0;
  int skipped = 0;
  for (const Fault& fault : faults) {
    const int calls = injector.count(fault.call);
    std::printf("%s: %d calls, each failed with %s\n", fault.call, calls,
                fault.error);
    for (int k = 1; k <= calls; ++k) {
      const std::string inject = std::string("-e trace=") + fault.call +
                                 ",newfstatat -e inject=" + fault.call +
                                 ":error=" + fault.error +
                                 ":when=" + std::to_string(k);
      const Outcome got = injector.run(inject);
      ++runs;
      if (got.err.find("error while loading shared libraries") !=
          std::string::npos) {
        ++skipped;
        continue;
      }
      const std::string wrong = check(got, clean, names);
      if (wrong.empty()) {
        ++passed;
        continue;
      }
      ++failed;
      std::printf("FAILED: %s call %d with %s: %s\n  status %d, stderr: %s\n",
                  fault.call, k, fault.error, wrong.c_str(), got.status,
                  got.err.c_str());
    }
  }
  std::printf("fault injection: %d runs, %d passed by the loader\n", runs,
              skipped);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
