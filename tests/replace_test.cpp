// SPDX-License-Identifier: MIT
// End-to-end tests of what replacing an output keeps and refuses, of the
// failures on the way that must leave the old file, and of interrupted runs,
// which must leave nothing behind. Most need POSIX files, an unprivileged
// user or strace, and are skipped where those are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "d88/d88_reader.h"
#include "platform/cleanup.h"
#include "platform/files.h"
#include "tests/console_texts.h"
#include "tests/sample_disks.h"
#include "tests/tool_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif
#ifdef D88_TEST_LIBACL
#include <acl/libacl.h>
#include <sys/acl.h>
#endif

namespace {

using d88test::Bytes;
using d88test::consoleText;
using d88test::cuttingLines;
using d88test::D88Builder;
using d88test::dataDisk;
using d88test::Files;
using d88test::programDisk;
using d88test::ToolTest;
namespace fs = std::filesystem;

const Bytes kOldBytes(300, 0x4f);

// What replaceFile says it could not keep is about that replacement alone:
// notes given again are cleared first.
TEST(ReplaceFileTest, NotesSayOnlyWhatThisReplacementDropped) {
  const d88test::TempDir dir;
  const std::string path = dir.write("DRIVER", kOldBytes);
  platform::ReplaceNotes notes;
  notes.clearedSetId = 06000;
  const std::uint8_t data[] = {1, 2, 3};
  ASSERT_EQ(platform::replaceFile(path, data, sizeof data, d88::FileIdentity(),
                                  &notes),
            0);
  EXPECT_EQ(notes.clearedSetId, 0u);
  EXPECT_EQ(d88test::readWholeFile(path), Bytes(data, data + sizeof data));
}

#ifndef _WIN32

bool haveStrace() {
  return std::system("command -v strace >/dev/null 2>&1") == 0;
}

// Gives `path` the mode `mode`: by default, one that lets every user in.
void openToAll(const std::string& path, mode_t mode = 0777) {
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Makes the directories of a test reachable and the image readable for the
// unprivileged user.
void shareWithAll(const d88test::TempDir& work,
                  const d88test::TempDir& inputs) {
  openToAll(work.path());
  openToAll(inputs.path(), 0755);
  for (const std::string& name : d88test::listDirectory(inputs.path())) {
    openToAll(inputs.file(name), 0644);
  }
}

// A run of the tool under strace, with the raw wait status, so that an end
// by a signal shows as one.
struct TracedRun {
  int waitStatus = -1;
  std::string out, err;
  std::string trace;  // strace's log, with file names for descriptors (-y)
};

std::string readText(const std::string& path) {
  const Bytes bytes = d88test::readWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The signals whose default action the tool changes: those it cleans up on
// and SIGXFSZ, which it ignores.
constexpr int kHandledSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,
                                   SIGQUIT, SIGALRM, SIGXCPU, SIGVTALRM,
                                   SIGUSR1, SIGUSR2, SIGXFSZ};

// A traced run under way: the child's process ID and where its streams and
// strace's log go.
struct TracedStart {
  pid_t child = -1;
  std::unique_ptr<d88test::TempDir> logs;
};

// Starts `strace -f -qq -y STRACE... d88extract ARGS` in `cwd`, with every
// signal the tool handles at its default action, or `ignored` ignored, as
// nohup leaves SIGHUP, and no core dumped where the tool works.
TracedStart startTraced(
    const std::string& cwd, const std::vector<std::string>& strace,
    std::vector<std::string> args, int ignored = 0,
    const std::function<void(std::vector<std::string>&)>& atStart = nullptr) {
  TracedStart start;
  start.logs = std::make_unique<d88test::TempDir>();
  const d88test::TempDir& logs = *start.logs;
  const std::string out = logs.file("out");
  const std::string err = logs.file("err");
  start.child = fork();
  if (start.child == 0) {
    // The tool's arguments may depend on its process ID: under strace -D,
    // this one's.
    if (atStart) atStart(args);
    std::vector<std::string> words = {"strace", "-f", "-qq",
                                      "-y",     "-o", logs.file("trace")};
    words.insert(words.end(), strace.begin(), strace.end());
    words.push_back(D88EXTRACT_PATH);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (const int signal : kHandledSignals) {
      std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // LeakSanitizer cannot work under ptrace.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options =
        std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(cwd.c_str()) != 0 || in < 0 || o < 0 || e < 0) _exit(127);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return start;
}

// Waits for the run `start` to end and gathers what it left.
// With `resume`, the process that a SIGSTOP holds is sent SIGCONT until the
// run ends: a stop seen in /proc may be one of strace's own, and the
// injected SIGSTOP land after a first SIGCONT.
TracedRun finishTraced(const TracedStart& start, pid_t resume = -1) {
  TracedRun run;
  if (start.child < 0) return run;
  if (resume > 0) {
    for (int wait = 0; wait < 6000; ++wait) {
      kill(resume, SIGCONT);
      if (waitpid(start.child, &run.waitStatus, WNOHANG) != 0) break;
      usleep(10000);
    }
  } else {
    waitpid(start.child, &run.waitStatus, 0);
  }
  run.out = readText(start.logs->file("out"));
  run.err = readText(start.logs->file("err"));
  run.trace = readText(start.logs->file("trace"));
  return run;
}

// A run of strace with the raw wait status, so that an end by a signal shows
// as one: see startTraced.
TracedRun runTraced(const std::string& cwd,
                    const std::vector<std::string>& strace,
                    const std::vector<std::string>& args, int ignored = 0) {
  return finishTraced(startTraced(cwd, strace, args, ignored));
}

// The numbers (from 1, as strace's when= counts) of the calls of `call` in
// `trace` whose line holds `fragment`.
std::vector<int> callsOn(const std::string& trace, const std::string& call,
                         const std::string& fragment) {
  std::vector<int> numbers;
  std::istringstream lines(trace);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" " + call + "(") == std::string::npos ||
        line.find("resumed>") != std::string::npos) {
      continue;
    }
    ++number;
    if (line.find(fragment) != std::string::npos) numbers.push_back(number);
  }
  return numbers;
}

// Whether `line` of a trace is a call on a temporary file of the tool: an
// unnamed one (O_TMPFILE, shown "(deleted)" by -y), or one of its short
// names; not a call that strace failed on purpose.
bool onTemporary(const std::string& line) {
  return line.find("(INJECTED)") == std::string::npos &&
         (line.find("O_TMPFILE") != std::string::npos ||
          line.find("(deleted)") != std::string::npos ||
          line.find("/.d88-") != std::string::npos ||
          line.find("\".d88-") != std::string::npos);
}

// The numbers of the calls of `call` in `trace` on a temporary file.
std::vector<int> callsOnTemporary(const std::string& trace,
                                  const std::string& call) {
  std::vector<int> numbers;
  std::istringstream lines(trace);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" " + call + "(") == std::string::npos ||
        line.find("resumed>") != std::string::npos) {
      continue;
    }
    ++number;
    if (onTemporary(line)) numbers.push_back(number);
  }
  return numbers;
}

// How a run makes its temporary files: unnamed, as where the file system
// and /proc allow, or named while written, as where they do not.
enum class Temporaries { kUnnamed, kNamed };

const char* nameOf(Temporaries mode) {
  return mode == Temporaries::kUnnamed ? "unnamed temporary files"
                                       : "named temporary files";
}

// The strace options for a run in `cwd` of `args` that traces `calls` (a
// list for -e trace=) and makes its temporary files as `mode` says: named,
// by failing the tool's look at the output directory through /proc.
std::vector<std::string> traceWith(Temporaries mode, const std::string& cwd,
                                   const std::vector<std::string>& args,
                                   const std::string& calls);

// The options that make call number `when` of `call` fail with `error` (an
// errno name) or, for a signal name, be interrupted by that signal.
std::vector<std::string> inject(const std::string& call, int when,
                                const std::string& what) {
  const std::string action =
      what.rfind("SIG", 0) == 0 ? "signal=" + what : "error=" + what;
  return {"-e", "trace=" + call, "-e",
          "inject=" + call + ":" + action + ":when=" + std::to_string(when)};
}

std::vector<std::string> traceWith(Temporaries mode, const std::string& cwd,
                                   const std::vector<std::string>& args,
                                   const std::string& calls) {
  if (mode == Temporaries::kUnnamed) return {"-e", "trace=" + calls};
  const TracedRun look = runTraced(cwd, {"-e", "trace=newfstatat"}, args);
  const std::vector<int> proc =
      callsOn(look.trace, "newfstatat", "\"/proc/self/fd/");
  if (proc.empty()) return {"-e", "trace=" + calls};
  return {"-e", "trace=" + calls + ",newfstatat", "-e",
          "inject=newfstatat:error=ENOENT:when=" + std::to_string(proc[0])};
}

// The temporary files left in `dir`: hidden names ending in ".tmp".
std::vector<std::string> temporaryFiles(const std::string& dir) {
  std::vector<std::string> left;
  for (const std::string& name : d88test::listDirectory(dir)) {
    if (name[0] == '.' && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".tmp") == 0) {
      left.push_back(name);
    }
  }
  return left;
}

// What the user set on a file: the mode, owner and group.
struct Owned {
  mode_t mode;
  uid_t uid;
  gid_t gid;
};

Owned ownedBy(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return {0, 0, 0};
  return {static_cast<mode_t>(status.st_mode & 07777), status.st_uid,
          status.st_gid};
}

// A file that the user may not write is not replaced, as a plain "wb" open
// would not write it; a link to one is a name like any other, replaced.
TEST_F(ToolTest, WriteProtectedFileIsRefusedAndTheListGoesOn) {
  // Windows has the read-only attribute, which Wine gives a file that no one
  // may write, for root too.
  const bool native = d88test::toolIsNative();
  const d88test::Unprivileged user =
      native ? d88test::unprivilegedUser() : d88test::Unprivileged{true, ""};
  if (!user.available) GTEST_SKIP() << "no unprivileged user reaches the tool";
  const std::string image = inputs.write("disk.d88", dataDisk());
  const std::string guarded = inputs.write("guarded", kOldBytes);
  work.write("VOICE", kOldBytes);
  if (native) fs::create_symlink(guarded, work.file("MUS00"));
  shareWithAll(work, inputs);
  openToAll(work.file("VOICE"), 0444);
  openToAll(guarded, 0444);
  d88test::RunOptions options;
  options.wrapper = user.wrapper;
  const auto r = d88test::runTool(work.path(), {image}, options);
  EXPECT_EQ(r.status, 1);
  Files files = d88test::dataFiles();
  EXPECT_EQ(r.out, consoleText(d88test::kDataDiskLine + cuttingLines(files)));
  d88test::expectWriteError(r.err, "VOICE", EACCES);
  files[0].second = kOldBytes;
  expectFiles(files);
  EXPECT_EQ(ownedBy(work.file("VOICE")).mode, 0444u);
  EXPECT_FALSE(fs::is_symlink(work.file("MUS00")));
  EXPECT_EQ(d88test::readWholeFile(guarded), kOldBytes);
}

// Owner and group come back where the process may set them: root sets both;
// a member of the file's group sets the group.
TEST_F(ToolTest, ReplacedFileKeepsItsOwnerAndGroupWhereAllowed) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX owners";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  const d88test::Unprivileged member = d88test::unprivilegedUser("4242");
  struct Case {
    const char* why;
    bool byMember;   // run by the unprivileged member of group 4242
    mode_t dirMode;  // of the working directory, owned by root:4242
    Owned before;    // DRIVER's
    Owned after;
  };
  const Case cases[] = {
      {"root replaces another user's file",
       false,
       0755,
       {0640, 1234, 5678},
       {0640, 1234, 5678}},
      // A shared directory: the mode stays, and with it the group's right
      // to write; the owner becomes the member.
      {"a group member in a set-group-ID directory",
       true,
       02775,
       {0664, 0, 4242},
       {0664, 65534, 4242}},
      {"a group member in a plain directory",
       true,
       0777,
       {0664, 0, 4242},
       {0664, 65534, 4242}},
  };
  const std::string image = inputs.write("disk.d88", programDisk());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    if (k.byMember && !member.available) continue;
    fs::remove_all(work.path());
    fs::create_directory(work.path());
    const std::string driver = work.write("DRIVER", kOldBytes);
    shareWithAll(work, inputs);
    ASSERT_EQ(chown(work.path().c_str(), 0, 4242), 0);
    openToAll(work.path(), k.dirMode);
    ASSERT_EQ(chown(driver.c_str(), k.before.uid, k.before.gid), 0);
    openToAll(driver, k.before.mode);
    d88test::RunOptions options;
    if (k.byMember) options.wrapper = member.wrapper;
    const auto r = d88test::runTool(work.path(), {image}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expectFiles(d88test::programFiles());
    const Owned got = ownedBy(driver);
    EXPECT_EQ(got.mode, k.after.mode);
    EXPECT_EQ(got.uid, k.after.uid);
    EXPECT_EQ(got.gid, k.after.gid);
  }
}

// Extended attributes and the ACL, where the file system holds them.
TEST_F(ToolTest, ReplacedFileKeepsItsAttributesAndAcl) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX attributes";
  const std::string driver = work.write("DRIVER", kOldBytes);
  const std::string note = "cut from the program disk";
  std::string skipped;
  const bool attributes = setxattr(driver.c_str(), "user.d88test", note.data(),
                                   note.size(), 0) == 0;
  if (!attributes) skipped += " extended attributes";
#ifdef D88_TEST_LIBACL
  const char* kAclText = "u::rw-,u:65534:r--,g::r--,g:4242:rw-,m::rw-,o::---";
  acl_t acl = acl_from_text(kAclText);
  ASSERT_NE(acl, nullptr);
  const bool acls = acl_set_file(driver.c_str(), ACL_TYPE_ACCESS, acl) == 0;
  acl_free(acl);
  if (!acls) skipped += " ACLs";
#else
  skipped += " ACLs (no libacl)";
#endif
  const auto r = run(programDisk());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  expectFiles(d88test::programFiles());
  if (attributes) {
    char got[64] = {};
    const ssize_t length =
        getxattr(driver.c_str(), "user.d88test", got, sizeof got);
    EXPECT_EQ(
        std::string(got, length > 0 ? static_cast<std::size_t>(length) : 0),
        note);
  }
#ifdef D88_TEST_LIBACL
  if (acls) {
    acl_t kept = acl_get_file(driver.c_str(), ACL_TYPE_ACCESS);
    ASSERT_NE(kept, nullptr);
    char* text = acl_to_any_text(kept, nullptr, ',', TEXT_NUMERIC_IDS);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text),
              "user::rw-,user:65534:r--,group::r--,group:4242:rw-,"
              "mask::rw-,other::---");
    acl_free(text);
    acl_free(kept);
  }
#endif
  if (!skipped.empty()) GTEST_SKIP() << "the file system lacks" << skipped;
}

#ifdef D88_TEST_LIBACL
// Gives `path` the ACL `text` of type `type`; false where the file system
// holds none.
bool setAcl(const std::string& path, acl_type_t type, const char* text) {
  acl_t acl = acl_from_text(text);
  if (acl == nullptr) return false;
  const bool set = acl_set_file(path.c_str(), type, acl) == 0;
  acl_free(acl);
  return set;
}

// The access ACL of `path` as text with numeric IDs, "" when it has none
// beyond its mode.
std::string extendedAcl(const std::string& path) {
  if (acl_extended_file(path.c_str()) != 1) return "";
  acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return "unreadable";
  char* text = acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
  const std::string got = text != nullptr ? text : "unreadable";
  acl_free(text);
  acl_free(acl);
  return got;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The extended attributes of `path` other than its ACLs, sorted by name.
Attributes attributesOf(const std::string& path) {
  Attributes got;
  std::vector<char> names(65536), value(65536);
  const ssize_t listed = llistxattr(path.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < listed;) {
    const std::string name = names.data() + at;
    at += static_cast<ssize_t>(name.size()) + 1;
    if (name.rfind("system.posix_acl_", 0) == 0) continue;
    const ssize_t length =
        lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    got.emplace_back(name, std::string(value.data(), length > 0 ? length : 0));
  }
  std::sort(got.begin(), got.end());
  return got;
}

// A file capability (version 2: cap_net_bind_service permitted), as setcap
// writes it.
const std::string kCapability(
    "\x00\x00\x00\x02\x00\x04\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
    20);

#endif

// What a replaced file keeps, row by row: the old file's mode, owner, ACL
// and attributes, whether the directory gives new files a default ACL, and
// who runs the tool (root, or uid 65534 with the groups given). Each row
// checks the new file's mode, owner and group, its ACL and its attributes,
// and what the tool says with -v.
TEST_F(ToolTest, ReplacedFileKeepsExactlyWhatTheOldOneGrants) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX files";
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to give files away and set root's attributes";
  }
#ifndef D88_TEST_LIBACL
  GTEST_SKIP() << "needs libacl to set ACLs";
#else
  constexpr uid_t kUser = 65534;  // the unprivileged runner
  // The directory's default ACL lets uid 4343 in; the old files' own ACLs
  // name uid 4444.
  const char* const kDefaultAcl = "u::rwx,u:4343:rwx,g::rwx,m::rwx,o::rwx";
  const char* const kOwnAcl = "u::rw-,u:4444:r--,g::r--,m::r--,o::---";
  const char* const kOwnAclText =
      "user::rw-,user:4444:r--,group::r--,mask::r--,other::---";
  // Written by its owner, read by no one, and written by uid 4444 too.
  const char* const kWriteOnlyAcl = "u::-w-,u:4444:rw-,g::---,m::rw-,o::---";
  const char* const kWriteOnlyAclText =
      "user::-w-,user:4444:rw-,group::---,mask::rw-,other::---";
  const Attributes kEverything = {
      {"security.capability", kCapability},
      {"security.evm", std::string("\x02\x01", 2)},
      {"security.ima", std::string("\x04\x01", 2)},
      {"security.selinux", std::string("system_u:object_r:tmp_t:s0\0", 27)},
      {"trusted.note", "root's"},
      {"user.empty", ""},
      {"user.note", "cut from the program disk"},
  };
  const Attributes kUserNote = {{"user.note", "cut from the program disk"}};
  // Whether another user may set a security label is the system's policy:
  // no label here.
  const Attributes kUserAndDropped = {kEverything[0], kEverything[1],
                                      kEverything[2], kEverything[4],
                                      kEverything[5], kEverything[6]};
  const Attributes kUserKept = {kEverything[5], kEverything[6]};
  const Attributes kNone;
  const char* const kRoot = nullptr;
  struct Row {
    const char* why;
    const char* groups;  // setpriv's for uid 65534, or kRoot
    bool defaultAcl;     // the directory's
    Owned before;        // DRIVER's
    const char* acl;     // DRIVER's own, or nullptr
    Attributes attributes;
    Owned after;
    const char* aclAfter;  // as text, "" for none beyond the mode
    Attributes kept;
    const char* said;  // with -v, after "d88extract: DRIVER "
  };
  const Row rows[] = {
      {"root, a plain file",
       kRoot,
       false,
       {0640, 0, 0},
       nullptr,
       kNone,
       {0640, 0, 0},
       "",
       kNone,
       ""},
      {"root, a plain file, the default ACL",
       kRoot,
       true,
       {0640, 0, 0},
       nullptr,
       kNone,
       {0640, 0, 0},
       "",
       kNone,
       ""},
      {"another user's plain file, the default ACL",
       "",
       true,
       {0640, kUser, kUser},
       nullptr,
       kNone,
       {0640, kUser, kUser},
       "",
       kNone,
       ""},
      {"root, an attribute but no ACL, the default ACL",
       kRoot,
       true,
       {0640, 0, 0},
       nullptr,
       kUserNote,
       {0640, 0, 0},
       "",
       kUserNote,
       ""},
      {"root, an ACL of its own",
       kRoot,
       false,
       {0640, 0, 0},
       kOwnAcl,
       kNone,
       {0640, 0, 0},
       kOwnAclText,
       kNone,
       ""},
      {"root, an ACL of its own, the default ACL",
       kRoot,
       true,
       {0640, 0, 0},
       kOwnAcl,
       kNone,
       {0640, 0, 0},
       kOwnAclText,
       kNone,
       ""},
      {"another user's write-only file with an ACL",
       "",
       false,
       {0260, kUser, kUser},
       kWriteOnlyAcl,
       kNone,
       {0260, kUser, kUser},
       kWriteOnlyAclText,
       kNone,
       ""},
      {"another user's write-only file with an ACL, the default ACL",
       "",
       true,
       {0260, kUser, kUser},
       kWriteOnlyAcl,
       kNone,
       {0260, kUser, kUser},
       kWriteOnlyAclText,
       kNone,
       ""},
      {"root, attributes the kernel drops and root's own",
       kRoot,
       false,
       {0755, 0, 0},
       nullptr,
       kEverything,
       {0755, 0, 0},
       "",
       {kEverything[3], kEverything[5], kEverything[6]},
       ""},
      {"another user, attributes the kernel drops and root's own",
       "",
       false,
       {0755, kUser, kUser},
       nullptr,
       kUserAndDropped,
       {0755, kUser, kUser},
       "",
       kUserKept,
       ""},
      {"root, set-user-ID of another owner",
       kRoot,
       false,
       {04755, 1234, 5678},
       nullptr,
       kNone,
       {04755, 1234, 5678},
       "",
       kNone,
       ""},
      {"root, set-user-ID, the default ACL",
       kRoot,
       true,
       {04755, 1234, 5678},
       nullptr,
       kNone,
       {04755, 1234, 5678},
       "",
       kNone,
       ""},
      {"another user's own set-ID file",
       "",
       false,
       {06755, kUser, kUser},
       nullptr,
       kNone,
       {06755, kUser, kUser},
       "",
       kNone,
       ""},
      {"a group member, root's set-group-ID file",
       "4242",
       false,
       {02775, 0, 4242},
       nullptr,
       kNone,
       {0775, kUser, 4242},
       "",
       kNone,
       "lost its set-group-ID bit: its owner and group could not both be "
       "kept"},
      {"another user, set-user-ID, a group not theirs",
       "",
       false,
       {04775, kUser, 5678},
       nullptr,
       kNone,
       {0775, kUser, kUser},
       "",
       kNone,
       "lost its set-user-ID bit: its owner and group could not both be "
       "kept"},
      {"another user, set-ID, a group not theirs",
       "",
       false,
       {06775, kUser, 5678},
       nullptr,
       kNone,
       {0775, kUser, kUser},
       "",
       kNone,
       "lost its set-user-ID and set-group-ID bits: its owner and group "
       "could not both be kept"},
  };
  const std::string image = inputs.write("disk.d88", programDisk());
  shareWithAll(work, inputs);
  bool skipped = false;
  for (const Row& k : rows) {
    SCOPED_TRACE(k.why);
    d88test::Unprivileged user;
    if (k.groups != kRoot) {
      user = d88test::unprivilegedUser(k.groups);
      if (!user.available) {
        skipped = true;
        continue;
      }
    }
    const d88test::TempDir dir;
    openToAll(dir.path());
    if (k.defaultAcl && !setAcl(dir.path(), ACL_TYPE_DEFAULT, kDefaultAcl)) {
      GTEST_SKIP() << "the file system holds no ACLs";
    }
    const std::string driver = dir.write("DRIVER", kOldBytes);
    ASSERT_EQ(chown(driver.c_str(), k.before.uid, k.before.gid), 0);
    openToAll(driver, k.before.mode);
    // Its own ACL, or none, whatever the directory gave it.
    ASSERT_TRUE(setAcl(driver, ACL_TYPE_ACCESS, "u::rw-,g::---,o::---"));
    openToAll(driver, k.before.mode);
    if (k.acl != nullptr) {
      ASSERT_TRUE(setAcl(driver, ACL_TYPE_ACCESS, k.acl));
    }
    for (const auto& [name, value] : k.attributes) {
      ASSERT_EQ(lsetxattr(driver.c_str(), name.c_str(), value.data(),
                          value.size(), 0),
                0)
          << name << ": " << std::strerror(errno);
    }
    ASSERT_EQ(ownedBy(driver).mode, k.before.mode);
    d88test::RunOptions options;
    options.wrapper = user.wrapper;
    const auto r = d88test::runTool(dir.path(), {"-v", image}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, *k.said != '\0'
                         ? std::string("d88extract: DRIVER ") + k.said + "\n"
                         : "");
    expectFilesIn(dir.path(), d88test::programFiles());
    const Owned got = ownedBy(driver);
    EXPECT_EQ(got.mode, k.after.mode);
    EXPECT_EQ(got.uid, k.after.uid);
    EXPECT_EQ(got.gid, k.after.gid);
    EXPECT_EQ(extendedAcl(driver), k.aclAfter);
    EXPECT_EQ(attributesOf(driver), k.kept);
  }
  if (skipped) GTEST_SKIP() << "no unprivileged user reaches the tool";
#endif
}

// The tool's temporary names (".d88-KEY-PID-N.tmp") in `trace`: the key
// that stands for this host, or "" when none shows.
std::string hostKeyIn(const std::string& trace) {
  const std::size_t at = trace.find("\".d88-");
  return at == std::string::npos ? "" : trace.substr(at + 6, 8);
}

// A link planted at the name the next temporary file would take is passed
// over, never written through, whether that name is the unnamed file's
// short one or a named temporary file's.
TEST_F(ToolTest, LinkPlantedAtTheTemporaryNameIsNotWrittenThrough) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  const std::string target = inputs.write("target", kOldBytes);
  const std::string image = inputs.write("disk.d88", programDisk());
  for (const Temporaries mode : {Temporaries::kUnnamed, Temporaries::kNamed}) {
    SCOPED_TRACE(nameOf(mode));
    for (const std::string& name : d88test::listDirectory(work.path())) {
      fs::remove(work.file(name));
    }
    std::vector<std::string> strace =
        traceWith(mode, work.path(), {image}, "linkat,openat");
    const TracedRun clean = runTraced(work.path(), strace, {image});
    const std::string key = hostKeyIn(clean.trace);
    ASSERT_EQ(key.size(), 8u) << clean.trace;
    fs::remove(work.file("DRIVER"));
    work.write("DRIVER", kOldBytes);
    d88test::RunOptions options;
    // exec keeps the shell's process ID, $$, for the tool, and strace -D
    // the tool's. LeakSanitizer cannot work under ptrace.
    std::string wrapper =
        "ln -s " + d88test::shellQuote(target) + " .d88-" + key +
        "-$$-0.tmp && export "
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" && "
        "exec strace -D -qq -o /dev/null";
    for (const std::string& word : strace) {
      wrapper += " " + d88test::shellQuote(word);
    }
    options.wrapper = wrapper;
    const auto r = d88test::runTool(work.path(), {image}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(d88test::readWholeFile(target), kOldBytes);
    const std::vector<std::string> names = d88test::listDirectory(work.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".d88-" + key + "-", 0), 0u) << names[0];
    EXPECT_EQ(fs::read_symlink(work.file(names[0])), target);
    EXPECT_FALSE(fs::is_symlink(work.file("DRIVER")));
    EXPECT_EQ(d88test::readWholeFile(work.file("DRIVER")),
              d88test::programFiles()[0].second);
  }
}

// The temporary file goes beside the output, wherever the current directory
// is: one no one may write, or one on another file system than -C's.
TEST_F(ToolTest, DirectoryOptionWritesBesideTheOutputOnly) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX files";
  const d88test::Unprivileged user = d88test::unprivilegedUser();
  struct stat here, shm;
  const bool otherFileSystem =
      stat(work.path().c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
      here.st_dev != shm.st_dev && access("/dev/shm", W_OK) == 0;
  const std::string image = inputs.write("disk.d88", programDisk());
  std::string skipped;
  {
    SCOPED_TRACE("an unwritable current directory");
    if (user.available) {
      const d88test::TempDir cwd;
      const d88test::TempDir out;
      shareWithAll(out, inputs);
      openToAll(cwd.path(), 0555);
      d88test::RunOptions options;
      options.wrapper = user.wrapper;
      const auto r =
          d88test::runTool(cwd.path(), {"-C", out.path(), image}, options);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      expectFilesIn(out.path(), d88test::programFiles());
      expectFilesIn(cwd.path(), {});
    } else {
      skipped += " an unprivileged user";
    }
  }
  {
    SCOPED_TRACE("output on another file system");
    if (otherFileSystem) {
      const std::string out =
          "/dev/shm/d88test-" + std::to_string(getpid()) + "-out";
      fs::remove_all(out);
      const auto r = d88test::runTool(work.path(), {"-C", out, image});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      expectFilesIn(out, d88test::programFiles());
      fs::remove_all(out);
      expectFiles({});
    } else {
      skipped += " another file system";
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "lacking" << skipped;
}

// A call on the temporary file that fails, however late, leaves the old
// file and says so; the temporary file goes.
TEST_F(ToolTest, FailedCallOnTheTemporaryFileLeavesTheOldFile) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
#ifdef D88_TEST_LIBACL
  // Under a default ACL the mode goes on as the ACL it makes, which sheds
  // the inherited one.
  const char* const aclModeCall = "fsetxattr";
#else
  const char* const aclModeCall = "fchmod";
#endif
  struct Case {
    const char* why;
    const char* call;
    const char* errorName;
    int error;        // what the tool says; 0 when it replaces all the same
    mode_t mode;      // DRIVER's
    bool ownAcl;      // DRIVER has an ACL of its own
    bool defaultAcl;  // the directory gives new files an ACL
  };
  const Case cases[] = {
      // A full disk or a failing device may show only at close.
      {"a failing device", "close", "EIO", EIO, 0644, false, false},
      {"a full disk", "close", "ENOSPC", ENOSPC, 0644, false, false},
      // Group-writable, which the umask of 022 takes from a create.
      {"the mode", "fchmod", "EPERM", EPERM, 0664, false, false},
      {"the mode under a default ACL", aclModeCall, "EPERM", EPERM, 0644, false,
       true},
      {"the set-ID bits, which an ACL cannot hold", "fchmod", "EPERM", EPERM,
       04755, false, false},
      // Without it the group bits, which stood for the mask, would widen
      // the owning group's rights.
      {"the old file's ACL", "fsetxattr", "ENOSPC", ENOSPC, 0640, true, false},
#ifdef D88_TEST_LIBACL
      // A file system without ACLs: the mode is set by chmod instead.
      {"no ACLs on the file system", "fsetxattr", "EOPNOTSUPP", 0, 0640, false,
       true},
#endif
      {"the rename", "renameat", "EXDEV", EXDEV, 0644, false, false},
      // An unnamed file's short name, which a named one has from the start.
      {"the link that names it", "linkat", "EIO", EIO, 0644, false, false},
  };
  const mode_t umaskWas = umask(022);
  const std::string image = inputs.write("disk.d88", programDisk());
  for (const Temporaries mode : {Temporaries::kUnnamed, Temporaries::kNamed})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(nameOf(mode)) + ", " + k.why + ": " + k.call +
                   " " + k.errorName);
      const auto oldFile = [&] {
        fs::remove(work.file("DRIVER"));  // and with it an earlier row's ACL
        const std::string driver = work.write("DRIVER", kOldBytes);
        // Not the one the directory's default ACL gives it.
        removexattr(driver.c_str(), "system.posix_acl_access");
        openToAll(driver, k.mode);
#ifdef D88_TEST_LIBACL
        if (k.ownAcl) {
          acl_t acl = acl_from_text("u::rw-,u:4343:r--,g::---,m::r--,o::---");
          const int set = acl_set_file(driver.c_str(), ACL_TYPE_ACCESS, acl);
          acl_free(acl);
          return set == 0;
        }
#endif
        return !k.ownAcl;
      };
#ifdef D88_TEST_LIBACL
      acl_delete_def_file(work.path().c_str());  // an earlier row's
#endif
      if (!oldFile()) continue;  // no ACLs here
#ifdef D88_TEST_LIBACL
      if (k.defaultAcl && !setAcl(work.path(), ACL_TYPE_DEFAULT,
                                  "u::rwx,u:4343:rwx,g::rwx,m::rwx,o::rwx")) {
        continue;
      }
#else
      if (k.defaultAcl) continue;
#endif
      std::vector<std::string> strace =
          traceWith(mode, work.path(), {image}, k.call);
      oldFile();
      const TracedRun clean = runTraced(work.path(), strace, {image});
      const std::vector<int> calls = callsOnTemporary(clean.trace, k.call);
      if (mode == Temporaries::kNamed && k.call == std::string("linkat")) {
        EXPECT_EQ(calls, std::vector<int>());
        continue;
      }
      ASSERT_FALSE(calls.empty()) << clean.trace;
      oldFile();
      strace.push_back("-e");
      strace.push_back("inject=" + std::string(k.call) + ":error=" +
                       k.errorName + ":when=" + std::to_string(calls.front()));
      const TracedRun r = runTraced(work.path(), strace, {image});
      ASSERT_TRUE(WIFEXITED(r.waitStatus));
      EXPECT_EQ(r.out, d88test::kProgramDiskLine + "cutting ... DRIVER\n");
      if (k.error == 0) {
        EXPECT_EQ(WEXITSTATUS(r.waitStatus), 0);
        EXPECT_EQ(r.err, "");
        expectFiles(d88test::programFiles());
        EXPECT_EQ(ownedBy(work.file("DRIVER")).mode, k.mode);
        continue;
      }
      EXPECT_EQ(WEXITSTATUS(r.waitStatus), 1);
      d88test::expectWriteError(r.err, "DRIVER", k.error);
      expectFiles({{"DRIVER", kOldBytes}});
    }
#ifdef D88_TEST_LIBACL
  acl_delete_def_file(work.path().c_str());
#endif
  umask(umaskWas);
}

// The calls that give a replaced file what the old one had are made only
// where the answer is not already known: none for a plain file whose owner,
// group and mode a new file gets anyway, a chmod for a mode the create does
// not give, and the mode's ACL only under a default ACL.
TEST_F(ToolTest, ReplacingAPlainFileMakesOnlyTheCallsItNeeds) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  struct Case {
    const char* why;
    mode_t mode;      // DRIVER's
    bool defaultAcl;  // the directory's
    // With an unnamed temporary file and a named one, which is made 0600
    // until it is whole.
    std::size_t chmodsUnnamed, chmodsNamed, acls;
  };
#ifdef D88_TEST_LIBACL
  // The mode as the ACL it makes, which sheds the inherited one.
  constexpr std::size_t kAclCalls = 1, kAclChmods = 0;
#else
  constexpr std::size_t kAclCalls = 0, kAclChmods = 1;
#endif
  const Case cases[] = {
      {"a mode the create gives", 0644, false, 0, 1, 0},
      // The umask of 022 takes the group's write bit from a create.
      {"a mode the create does not give", 0664, false, 1, 1, 0},
      {"under a default ACL", 0644, true, kAclChmods, kAclChmods, kAclCalls},
  };
  const std::string image = inputs.write("disk.d88", programDisk());
  const mode_t umaskWas = umask(022);
  for (const Temporaries mode : {Temporaries::kUnnamed, Temporaries::kNamed})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(nameOf(mode)) + ", " + k.why);
#ifdef D88_TEST_LIBACL
      acl_delete_def_file(work.path().c_str());
#endif
      fs::remove(work.file("DRIVER"));
      openToAll(work.write("DRIVER", kOldBytes), k.mode);
#ifdef D88_TEST_LIBACL
      if (k.defaultAcl && !setAcl(work.path(), ACL_TYPE_DEFAULT,
                                  "u::rwx,u:4343:rwx,g::rwx,m::rwx,o::rwx")) {
        continue;
      }
#else
      if (k.defaultAcl) continue;
#endif
      // The owner and group a new file gets, the test's own.
      ASSERT_EQ(chown(work.file("DRIVER").c_str(), geteuid(), getegid()), 0);
      const TracedRun r = runTraced(
          work.path(),
          traceWith(mode, work.path(), {image},
                    "fchown,fchownat,fchmod,fchmodat,fsetxattr,fremovexattr"),
          {image});
      ASSERT_TRUE(WIFEXITED(r.waitStatus));
      EXPECT_EQ(WEXITSTATUS(r.waitStatus), 0) << r.err;
      expectFiles(d88test::programFiles());
      EXPECT_EQ(ownedBy(work.file("DRIVER")).mode, k.mode);
      EXPECT_EQ(callsOn(r.trace, "fchown", "").size(), 0u) << r.trace;
      EXPECT_EQ(callsOn(r.trace, "fchmod", "").size(),
                mode == Temporaries::kUnnamed ? k.chmodsUnnamed : k.chmodsNamed)
          << r.trace;
      EXPECT_EQ(callsOn(r.trace, "fsetxattr", "").size(), k.acls) << r.trace;
    }
#ifdef D88_TEST_LIBACL
  acl_delete_def_file(work.path().c_str());
#endif
  umask(umaskWas);
}

// What the directory gives a new file is learnt at the first replacement,
// the umask among it: the files made after that still have the mode a
// plain create gives.
TEST_F(ToolTest, NewFilesAfterAReplacedOneHaveTheModeACreateGives) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX modes";
  const std::string image = inputs.write("disk.d88", dataDisk());
  openToAll(work.write("VOICE", kOldBytes), 0600);
  const mode_t umaskWas = umask(027);
  const auto r = d88test::runTool(work.path(), {image});
  umask(umaskWas);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ownedBy(work.file("VOICE")).mode, 0600u);
  EXPECT_EQ(ownedBy(work.file("MUS00")).mode, 0640u);
  EXPECT_EQ(ownedBy(work.file("MUS24")).mode, 0640u);
}

// A directory of another group, not set-group-ID: a new file in it gets the
// process's group (on most file systems), so the old file's group, the
// directory's, is given to the new one.
TEST_F(ToolTest, ReplacedFileInADirectoryOfAnotherGroupKeepsItsGroup) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX owners";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
  constexpr gid_t kGroup = 4242;
  const std::string image = inputs.write("disk.d88", programDisk());
  const std::string driver = work.write("DRIVER", kOldBytes);
  ASSERT_EQ(chown(work.path().c_str(), 0, kGroup), 0);
  ASSERT_EQ(chown(driver.c_str(), 0, kGroup), 0);
  openToAll(driver, 0644);
  const auto r = d88test::runTool(work.path(), {image});
  EXPECT_EQ(r.status, 0) << r.err;
  expectFiles(d88test::programFiles());
  const Owned after = ownedBy(work.file("DRIVER"));
  EXPECT_EQ(after.gid, kGroup);
  EXPECT_EQ(after.mode, 0644u);
}

// A read that fails after the first of a run's reads: nothing is made of
// what was read before it, and the old file stays.
TEST_F(ToolTest, RunWhoseLaterReadFailsLeavesTheOldFile) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  D88Builder b;
  d88test::addSpreadProgramDisk(b);
  const std::string image = inputs.write("spread.d88", b.build());
  work.write("DRIVER", kOldBytes);
  const TracedRun clean =
      runTraced(work.path(), {"-e", "trace=pread64"}, {image});
  ASSERT_EQ(clean.err, "");
  expectFiles(d88test::programFiles());
  // The last two reads are DRIVER's run: R1 on, then R9 on.
  const std::vector<int> reads = callsOn(clean.trace, "pread64", "spread.d88");
  ASSERT_GE(reads.size(), 2u);
  work.write("DRIVER", kOldBytes);
  const TracedRun r =
      runTraced(work.path(), inject("pread64", reads.back(), "EIO"), {image});
  ASSERT_TRUE(WIFEXITED(r.waitStatus));
  EXPECT_EQ(WEXITSTATUS(r.waitStatus), 1);
  EXPECT_EQ(r.out, d88test::kProgramDiskLine);
  EXPECT_EQ(r.err, "d88extract: cannot read " + image + ": " +
                       std::strerror(EIO) + "\n");
  expectFiles({{"DRIVER", kOldBytes}});
}

// Two different read errors in one step: the first is the one told. The
// image is a sparse file past 2 GiB, so that a track of its last image lies
// wholly beyond the reader's reach (EOVERFLOW, without a system call); strace
// fails the read of its other track (EIO), which lies outside the window
// that the image's header was read in.
TEST_F(ToolTest, FirstOfTwoReadErrorsIsTheOneReported) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  constexpr std::int64_t kLastImage = 0x7ff00000;  // where image 63 starts
  constexpr std::int32_t kNear = 4 * d88::kWindowSize;
  constexpr std::int32_t kBeyond =
      static_cast<std::int32_t>(INT32_MAX - kLastImage + 16);
  struct Case {
    const char* why;
    int farTrack, nearTrack;  // the track past reach, the one read
    int error;                // the one reported
  };
  const Case cases[] = {
      // The program disk's sector is looked for first, on track 4.
      {"out of reach, then a failed read", 4, 0, EOVERFLOW},
      {"a failed read, then out of reach", 0, 4, EIO},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    // 63 blank images, the last of which reaches to image 63.
    D88Builder blanks;
    for (int i = 0; i < 63; ++i) blanks.image("BLANK");
    Bytes head = blanks.build();
    const std::size_t lastBlank = head.size() - 688;
    d88test::putLe32(head, lastBlank + 0x1c,
                     static_cast<std::int32_t>(kLastImage - lastBlank));
    D88Builder last;
    last.image("FAR").track(k.nearTrack).sector({0, 0, 9, 1}, Bytes(256, 1));
    last.sizeField(kBeyond)
        .trackOffset(k.nearTrack, kNear)
        .trackOffset(k.farTrack, kBeyond);
    const Bytes tail = last.build();
    const std::string image = inputs.write("sparse.d88", head);
    const int fd = open(image.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, tail.data(), 688, kLastImage), 688);
    ASSERT_EQ(
        pwrite(fd, tail.data() + 688, tail.size() - 688, kLastImage + kNear),
        static_cast<ssize_t>(tail.size() - 688));
    ASSERT_EQ(ftruncate(fd, std::int64_t{INT32_MAX} + 4096), 0);
    ASSERT_EQ(close(fd), 0);

    const TracedRun clean =
        runTraced(work.path(), {"-e", "trace=pread64"}, {image});
    EXPECT_EQ(clean.err, "d88extract: cannot read " + image + ": " +
                             std::strerror(EOVERFLOW) + "\n");
    const std::vector<int> reads =
        callsOn(clean.trace, "pread64", "sparse.d88");
    ASSERT_FALSE(reads.empty());
    const TracedRun r =
        runTraced(work.path(), inject("pread64", reads.back(), "EIO"), {image});
    ASSERT_TRUE(WIFEXITED(r.waitStatus));
    EXPECT_EQ(WEXITSTATUS(r.waitStatus), 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "d88extract: cannot read " + image + ": " +
                         std::strerror(k.error) + "\n");
    expectFiles({});
    fs::remove(image);
  }
}

// A run interrupted while a temporary file is being written removes it and
// ends by that signal, leaving the old file; a signal the run was started
// ignoring, as nohup leaves SIGHUP, stays ignored and the run goes on.
TEST_F(ToolTest, InterruptedRunLeavesNothingBehind) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  struct Case {
    int signal;
    const char* name;
    const char* call;  // on the temporary file, interrupted as it is made
    bool ignored;      // by the run's caller
    bool goesOn;       // the run ends as if no signal had come
  };
  const Case cases[] = {
      {SIGINT, "SIGINT", "write", false, false},
      {SIGTERM, "SIGTERM", "write", false, false},
      {SIGHUP, "SIGHUP", "write", false, false},
      {SIGPIPE, "SIGPIPE", "write", false, false},
      {SIGQUIT, "SIGQUIT", "write", false, false},
      {SIGALRM, "SIGALRM", "write", false, false},
      {SIGXCPU, "SIGXCPU", "write", false, false},
      {SIGVTALRM, "SIGVTALRM", "write", false, false},
      {SIGUSR1, "SIGUSR1", "write", false, false},
      {SIGUSR2, "SIGUSR2", "write", false, false},
      // Arriving while the file is made: it must count as pending at once.
      {SIGINT, "SIGINT", "openat", false, false},
      {SIGQUIT, "SIGQUIT", "openat", false, false},
      {SIGHUP, "SIGHUP", "write", true, true},
      {SIGUSR1, "SIGUSR1", "write", true, true},
      // A file-size limit is a write error, not the end of the run.
      {SIGXFSZ, "SIGXFSZ", "write", false, true},
  };
  const std::string image = inputs.write("disk.d88", programDisk());
  for (const Temporaries mode : {Temporaries::kUnnamed, Temporaries::kNamed})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(nameOf(mode)) + ", " + k.name + " at " + k.call +
                   (k.ignored ? ", ignored" : ""));
      work.write("DRIVER", kOldBytes);
      std::vector<std::string> strace =
          traceWith(mode, work.path(), {image}, k.call);
      work.write("DRIVER", kOldBytes);
      const TracedRun clean = runTraced(work.path(), strace, {image});
      const std::vector<int> calls = callsOnTemporary(clean.trace, k.call);
      ASSERT_EQ(calls.size(), 1u) << clean.trace;
      work.write("DRIVER", kOldBytes);
      strace.push_back("-e");
      strace.push_back("inject=" + std::string(k.call) + ":signal=" + k.name +
                       ":when=" + std::to_string(calls[0]));
      const TracedRun r =
          runTraced(work.path(), strace, {image}, k.ignored ? k.signal : 0);
      if (k.goesOn) {
        ASSERT_TRUE(WIFEXITED(r.waitStatus)) << r.waitStatus;
        EXPECT_EQ(WEXITSTATUS(r.waitStatus), 0);
        expectFiles(d88test::programFiles());
        continue;
      }
      ASSERT_TRUE(WIFSIGNALED(r.waitStatus)) << r.waitStatus;
      EXPECT_EQ(WTERMSIG(r.waitStatus), k.signal);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(temporaryFiles(work.path()), std::vector<std::string>());
      expectFiles({{"DRIVER", kOldBytes}});
    }
}

// A plain file (no ACL, no attributes, no default ACL on the directory) is
// replaced in no more system calls than before inherited ACLs were shed:
// from the look at the old file to the rename, ten (newfstatat, faccessat,
// llistxattr, the unnamed open, write, fchown, the mode, the link that
// names it, close and renameat), where the named file took eleven.
TEST_F(ToolTest, PlainFileCostsNoMoreSystemCalls) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  const std::string image = inputs.write("disk.d88", dataDisk());
  const Files files = d88test::dataFiles();
  for (const auto& [name, bytes] : files) work.write(name, kOldBytes);
  const TracedRun r = runTraced(work.path(), {}, {image});
  ASSERT_TRUE(WIFEXITED(r.waitStatus));
  EXPECT_EQ(WEXITSTATUS(r.waitStatus), 0);
  expectFiles(files);
  // MUS00, the second file: the first also installs the signal handlers.
  std::istringstream lines(r.trace);
  std::vector<std::string> calls;
  for (std::string line; std::getline(lines, line);) {
    if (calls.empty() && line.find("\"MUS00\"") == std::string::npos) continue;
    calls.push_back(line);
    // rename or renameat
    if (line.find(" rename") != std::string::npos) break;
  }
  std::string shown;
  for (const std::string& call : calls) shown += call + "\n";
  ASSERT_GE(calls.size(), 2u) << r.trace;
  EXPECT_NE(calls.back().find("\"MUS00\""), std::string::npos) << shown;
#ifdef D88_TEST_LIBACL
  EXPECT_LE(calls.size(), 10u) << shown;
#else
  // Without libacl, shedding an inherited ACL is a call of its own.
  EXPECT_LE(calls.size(), 11u) << shown;
#endif
}

// While it is written, the temporary file is its owner's alone (0600),
// whatever the old file's mode and whatever a default ACL on the directory
// lets in: another user, one in the old file's group and named in the
// default ACL, cannot open it. The write to it stops the tool (SIGSTOP, as
// strace sends it) until that has been tried.
TEST_F(ToolTest, TemporaryFileIsTheOwnersAloneWhileWritten) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  constexpr uid_t kReader = 4343;
  constexpr gid_t kGroup = 4242;  // the old file's
  struct Case {
    mode_t mode;  // the old file's
    bool defaultAcl;
  };
  const Case cases[] = {
      {0644, false}, {0666, false}, {0640, false}, {0604, false}, {0660, true},
  };
  const std::string image = inputs.write("disk.d88", programDisk());
  shareWithAll(work, inputs);
  for (const Temporaries mode : {Temporaries::kUnnamed, Temporaries::kNamed})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(nameOf(mode)) + ", " + std::to_string(k.mode) +
                   (k.defaultAcl ? ", default ACL" : ""));
      const d88test::TempDir dir;
      openToAll(dir.path(), 0755);
#ifdef D88_TEST_LIBACL
      if (k.defaultAcl && !setAcl(dir.path(), ACL_TYPE_DEFAULT,
                                  "u::rwx,u:4343:rwx,g::rwx,m::rwx,o::rwx")) {
        continue;  // no ACLs here
      }
#else
      if (k.defaultAcl) continue;
#endif
      const auto oldFile = [&] {
        fs::remove(dir.file("DRIVER"));
        const std::string driver = dir.write("DRIVER", kOldBytes);
        ASSERT_EQ(chown(driver.c_str(), 0, kGroup), 0);
        openToAll(driver, k.mode);
      };
      oldFile();
      std::vector<std::string> strace =
          traceWith(mode, dir.path(), {image}, "write");
      oldFile();
      const TracedRun clean = runTraced(dir.path(), strace, {image});
      const std::vector<int> calls = callsOnTemporary(clean.trace, "write");
      ASSERT_EQ(calls.size(), 1u) << clean.trace;
      oldFile();
      // -D: the tool keeps the process ID of the child that execs strace.
      strace.insert(strace.begin(), "-D");
      strace.push_back("-e");
      strace.push_back("inject=write:signal=SIGSTOP:when=" +
                       std::to_string(calls[0]));
      const TracedStart start = startTraced(dir.path(), strace, {image});
      // Stopped, with its temporary file in place: a name in the directory,
      // or an unnamed file that only its descriptor leads to.
      std::string temporary;
      pid_t tool = -1;
      const std::string fds = "/proc/" + std::to_string(start.child) + "/fd";
      for (int wait = 0; wait < 1000 && tool < 0; ++wait) {
        usleep(10000);
        const std::string stat =
            readText("/proc/" + std::to_string(start.child) + "/stat");
        const std::size_t state = stat.rfind(") ");
        if (state == std::string::npos ||
            (stat[state + 2] != 'T' && stat[state + 2] != 't')) {
          continue;
        }
        const std::vector<std::string> left = temporaryFiles(dir.path());
        if (mode == Temporaries::kNamed && left.size() == 1) {
          temporary = dir.file(left[0]);
        }
        std::error_code ignored;
        for (const auto& fd : fs::directory_iterator(fds, ignored)) {
          const std::string to = fs::read_symlink(fd.path(), ignored).string();
          if (mode == Temporaries::kUnnamed &&
              to.rfind(dir.path() + "/#", 0) == 0 &&
              to.find("(deleted)") != std::string::npos) {
            temporary = fd.path().string();
          }
        }
        if (!temporary.empty()) tool = start.child;
      }
      ASSERT_GT(tool, 0) << "the tool did not stop at the write";
      struct stat status;
      ASSERT_EQ(stat(temporary.c_str(), &status), 0) << temporary;
      EXPECT_EQ(status.st_mode & 07777, 0600u);
      const pid_t reader = fork();
      if (reader == 0) {
        const gid_t groups[] = {kGroup};
        if (setgroups(1, groups) != 0 || setgid(kGroup) != 0 ||
            setuid(kReader) != 0) {
          _exit(2);
        }
        const int fd = open(temporary.c_str(), O_RDONLY);
        _exit(fd < 0 && errno == EACCES ? 0 : 1);
      }
      int readerStatus = -1;
      waitpid(reader, &readerStatus, 0);
      const TracedRun r = finishTraced(start, tool);
      EXPECT_TRUE(WIFEXITED(readerStatus) && WEXITSTATUS(readerStatus) == 0)
          << "another user opened it, or could not be made: " << readerStatus;
      ASSERT_TRUE(WIFEXITED(r.waitStatus)) << r.waitStatus;
      EXPECT_EQ(WEXITSTATUS(r.waitStatus), 0);
      expectFilesIn(dir.path(), d88test::programFiles());
      EXPECT_EQ(ownedBy(dir.file("DRIVER")).mode, k.mode);
    }
}

// Under a file-size limit (ulimit -f, as a shell sets it) a file past the
// limit is a write error like any other: the old file stays, nothing is
// left behind, and the rest of the list is still cut. A file of exactly
// the limit is written whole.
TEST_F(ToolTest, FileSizeLimitIsAWriteErrorAndTheListGoesOn) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX limits";
  const std::string image = inputs.write("disk.d88", dataDisk());
  Files files = d88test::dataFiles();
  for (auto& [name, bytes] : files) work.write(name, kOldBytes);
  d88test::RunOptions options;
  // 512-byte blocks, as POSIX counts them: 2,048 bytes.
  options.wrapper = "ulimit -f 4 &&";
  const auto r = d88test::runTool(work.path(), {image}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, consoleText(d88test::kDataDiskLine + cuttingLines(files)));
  std::string err;
  bool atTheLimit = false;
  for (auto& [name, bytes] : files) {
    atTheLimit = atTheLimit || bytes.size() == 2048;
    if (bytes.size() > 2048) {
      err += "d88extract: cannot write " + name + ": " + std::strerror(EFBIG) +
             "\n";
      bytes = kOldBytes;
    }
  }
  ASSERT_TRUE(atTheLimit) << "a file of 2,048 bytes";
  EXPECT_EQ(r.err, err);
  expectFiles(files);
}

// Files go into the directory of -C by its descriptor, so the longest path
// of a directory that the system takes (PATH_MAX - 1 bytes) still gets its
// files, whose own paths are longer, and a SIGINT while one is written leaves
// nothing there; one byte more, and the directory cannot be made at all.
TEST_F(ToolTest, LongestDirectoryPathStillGetsItsFiles) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  const std::string image = inputs.write("disk.d88", programDisk());
  // A relative directory of `length` bytes, in components short enough for
  // the system.
  const auto directoryOf = [](std::size_t length) {
    std::string dir;
    while (dir.size() + 201 < length) dir += std::string(200, 'd') + "/";
    return dir + std::string(length - dir.size(), 'e');
  };
  struct Case {
    const char* why;
    std::size_t length;  // of the directory's path
    bool interrupted;    // by SIGINT at the write of DRIVER
  };
  const Case cases[] = {
      {"the longest path", PATH_MAX - 1, false},
      {"the longest path, interrupted", PATH_MAX - 1, true},
      {"one byte more", PATH_MAX, false},
  };
  const fs::path here = fs::current_path();
  for (const Temporaries mode : {Temporaries::kUnnamed, Temporaries::kNamed})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(nameOf(mode)) + ", " + k.why);
      const std::string dir = directoryOf(k.length);
      const std::vector<std::string> args = {"-C", dir, image};
      std::vector<std::string> strace =
          traceWith(mode, work.path(), args, "write");
      if (k.interrupted) {
        const TracedRun clean = runTraced(work.path(), strace, args);
        // -y cannot name a descriptor whose path is too long: the write to
        // DRIVER is the one that is not to standard output.
        const std::vector<int> all = callsOn(clean.trace, "write", "write(");
        const std::vector<int> out = callsOn(clean.trace, "write", "write(1<");
        std::vector<int> calls;
        std::set_difference(all.begin(), all.end(), out.begin(), out.end(),
                            std::back_inserter(calls));
        ASSERT_EQ(calls.size(), 1u) << clean.trace;
        strace.push_back("-e");
        strace.push_back("inject=write:signal=SIGINT:when=" +
                         std::to_string(calls[0]));
      }
      fs::current_path(work.path());
      fs::remove_all(dir.substr(0, dir.find('/')));
      fs::current_path(here);
      const TracedRun r = runTraced(work.path(), strace, args);
      if (k.length >= PATH_MAX) {
        ASSERT_TRUE(WIFEXITED(r.waitStatus)) << r.waitStatus;
        EXPECT_EQ(WEXITSTATUS(r.waitStatus), 1);
        EXPECT_EQ(r.err.rfind("d88extract: cannot make directory ", 0), 0u)
            << r.err;
        EXPECT_NE(r.err.find(std::strerror(ENAMETOOLONG)), std::string::npos)
            << r.err;
        continue;
      }
      if (k.interrupted) {
        ASSERT_TRUE(WIFSIGNALED(r.waitStatus)) << r.waitStatus << r.err;
        EXPECT_EQ(WTERMSIG(r.waitStatus), SIGINT);
        EXPECT_EQ(r.err, "");
      } else {
        ASSERT_TRUE(WIFEXITED(r.waitStatus)) << r.waitStatus;
        EXPECT_EQ(WEXITSTATUS(r.waitStatus), 0) << r.err;
      }
      // Looked at from inside: the files' whole paths are longer than the
      // system takes.
      fs::current_path(work.path());
      fs::current_path(dir);
      const std::vector<std::string> left = d88test::listDirectory(".");
      const Bytes driver = d88test::readWholeFile("DRIVER");
      fs::current_path(work.path());
      fs::remove_all(dir.substr(0, dir.find('/')));
      fs::current_path(here);
      if (k.interrupted) {
        EXPECT_EQ(left, std::vector<std::string>());
      } else {
        EXPECT_EQ(left, std::vector<std::string>{"DRIVER"});
        EXPECT_EQ(driver, d88test::programFiles()[0].second);
      }
    }
}

// The key that the tool's temporary names carry for this host, learnt from
// the short name that a replacement links its unnamed file to (or a named
// temporary file's); "" when strace cannot show it.
std::string learnHostKey(const std::string& image) {
  const d88test::TempDir dir;
  dir.write("DRIVER", kOldBytes);
  return hostKeyIn(
      runTraced(dir.path(), {"-e", "trace=linkat,openat"}, {image}).trace);
}

// A process ID that no process has: a child's, once it is reaped.
pid_t deadProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// A run ended by any signal, SIGKILL too, at the rename of its temporary
// file (which then has a name, unnamed or not): the next run leaves the
// directory with its outputs alone. Only the signals the tool handles leave
// nothing themselves.
TEST_F(ToolTest, NextRunRemovesWhatAKilledRunLeft) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  struct Case {
    int signal;
    bool handled;  // the tool removes its temporary file itself
  };
  const Case cases[] = {
      {SIGKILL, false},   {SIGPROF, false},  {SIGIO, false},
      {SIGPWR, false},    {SIGSYS, false},   {SIGTRAP, false},
      {SIGSTKFLT, false}, {SIGRTMIN, false}, {SIGRTMAX, false},
      {SIGINT, true},     {SIGTERM, true},
  };
  const std::string image = inputs.write("disk.d88", programDisk());
  for (const Temporaries mode : {Temporaries::kUnnamed, Temporaries::kNamed})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(nameOf(mode)) + ", signal " +
                   std::to_string(k.signal));
      work.write("DRIVER", kOldBytes);
      std::vector<std::string> strace =
          traceWith(mode, work.path(), {image}, "renameat");
      work.write("DRIVER", kOldBytes);
      const TracedRun clean = runTraced(work.path(), strace, {image});
      const std::vector<int> calls = callsOnTemporary(clean.trace, "renameat");
      ASSERT_EQ(calls.size(), 1u) << clean.trace;
      work.write("DRIVER", kOldBytes);
      strace.push_back("-e");
      // Failed, so that the signal ends the run before the rename.
      strace.push_back(
          "inject=renameat:error=EIO:signal=" + std::to_string(k.signal) +
          ":when=" + std::to_string(calls[0]));
      const TracedRun r = runTraced(work.path(), strace, {image});
      ASSERT_TRUE(WIFSIGNALED(r.waitStatus)) << r.waitStatus << r.err;
      EXPECT_EQ(WTERMSIG(r.waitStatus), k.signal);
      EXPECT_EQ(temporaryFiles(work.path()).size(), k.handled ? 0u : 1u);
      const auto next = d88test::runTool(work.path(), {image});
      EXPECT_EQ(next.status, 0);
      EXPECT_EQ(next.err, "");
      expectFiles(d88test::programFiles());
    }
}

// A run removes only what is surely a temporary file of a run that is gone:
// its own pattern with this host's key, a regular file of its owner, a
// process ID that no process has. A table of names, each left or removed.
TEST_F(ToolTest, SweepRemovesOnlyTheStaleTemporariesOfThisTool) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  const std::string key = learnHostKey(inputs.write("disk.d88", programDisk()));
  ASSERT_EQ(key.size(), 8u);
  const std::string dead = std::to_string(deadProcess());
  const std::string living = std::to_string(getppid());
  const std::string other = key == "00000000" ? "00000001" : "00000000";
  enum Kind { kFile, kLink, kDirectory, kOtherOwner };
  struct Case {
    std::string name;
    Kind kind;
    bool removed;
  };
  const std::vector<Case> cases = {
      {".d88-" + key + "-" + dead + "-0.tmp", kFile, true},
      {".d88-" + key + "-" + dead + "-99.tmp", kFile, true},
      // The largest process ID a name holds, which no process has.
      {".d88-" + key + "-2147483647-0.tmp", kFile, true},
      // The longest name the tool makes.
      {".d88-" + key + "-2147483647-99.tmp", kFile, true},
      // Past it: not a name this tool makes.
      {".d88-" + key + "-2147483648-0.tmp", kFile, false},
      {".d88-" + key + "-" + dead + "-100.tmp", kFile, false},
      {".d88-" + key + "-" + dead + "-00.tmp", kFile, false},
      {".d88-" + key + "-" + dead + "-09.tmp", kFile, false},
      {".d88-" + key + "-0" + dead + "-0.tmp", kFile, false},
      {".d88-" + key + "-0-0.tmp", kFile, false},
      {".d88-" + key + "--0.tmp", kFile, false},
      {".d88-" + key + "-" + dead + "-.tmp", kFile, false},
      {".d88-" + key + "-" + dead + ".tmp", kFile, false},
      {".d88-" + key + "-" + dead + "-0.tmpx", kFile, false},
      {".d88-" + key + "-" + dead + "-0", kFile, false},
      {".d88-" + key + dead + "-0.tmp", kFile, false},
      {".d88-" + other + "-" + dead + "-0.tmp", kFile, false},
      {".d89-" + key + "-" + dead + "-0.tmp", kFile, false},
      {".d88-" + key + "-" + living + "-0.tmp", kFile, false},
      {".d88-" + key + "-" + std::to_string(getpid()) + "-0.tmp", kFile, false},
      {".d88-" + key + "-" + dead + "-1.tmp", kLink, false},
      {".d88-" + key + "-" + dead + "-2.tmp", kDirectory, false},
      {".d88-" + key + "-" + dead + "-3.tmp", kOtherOwner, false},
      // An older version's pattern, which has no host key.
      {".DRIVER." + dead + "-0.tmp", kFile, false},
  };
  EXPECT_EQ((".d88-" + key + "-2147483647-99.tmp").size(),
            platform::kTemporaryNameMax);
  bool ownersSkipped = false;
  for (const Case& k : cases) {
    const std::string path = work.file(k.name);
    switch (k.kind) {
      case kFile:
        work.write(k.name, kOldBytes);
        break;
      case kLink:
        fs::create_symlink(work.file("DRIVER"), path);
        break;
      case kDirectory:
        fs::create_directory(path);
        break;
      case kOtherOwner:
        work.write(k.name, kOldBytes);
        if (geteuid() != 0 || chown(path.c_str(), 4343, 4343) != 0) {
          ownersSkipped = true;
          fs::remove(path);
        }
        break;
    }
  }
  platform::OutputDirectory directory;
  ASSERT_EQ(directory.open(work.path()), 0);
  int removed = 0;
  for (const Case& k : cases) removed += k.removed ? 1 : 0;
  EXPECT_EQ(directory.sweepStaleTemporaries(), removed);
  for (const Case& k : cases) {
    if (k.kind == kOtherOwner && ownersSkipped) continue;
    std::error_code error;
    EXPECT_EQ(fs::exists(fs::symlink_status(work.file(k.name), error)),
              !k.removed)
        << k.name;
  }
  // The same through the tool's first replacement.
  const std::string stale = ".d88-" + key + "-" + dead + "-7.tmp";
  work.write(stale, kOldBytes);
  const auto r = d88test::runTool(work.path(), {inputs.file("disk.d88")});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(fs::exists(work.file(stale)));
  if (ownersSkipped) GTEST_SKIP() << "needs root to give a file away";
}

// Every name the directory takes can be an output's, the longest
// (NAME_MAX bytes) too, new or replacing an old file: the temporary file's
// name is short whatever the output's. One byte more is refused by the
// system, and leaves nothing.
TEST(OutputDirectoryTest, LongestNameIsWrittenAndOneMoreRefused) {
  struct Case {
    const char* why;
    std::size_t length;
    bool old;  // a file of that name is there
    int error;
  };
  const Case cases[] = {
      {"the longest name", NAME_MAX, false, 0},
      {"the longest name, replacing a file", NAME_MAX, true, 0},
      {"one byte more", NAME_MAX + 1, false, ENAMETOOLONG},
  };
  const std::uint8_t data[] = {1, 2, 3, 4};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const d88test::TempDir dir;
    const std::string name(k.length, 'N');
    if (k.old) dir.write(name, kOldBytes);
    platform::OutputDirectory directory;
    ASSERT_EQ(directory.open(dir.path()), 0);
    EXPECT_EQ(
        directory.replaceFile(name, data, sizeof data, d88::FileIdentity()),
        k.error);
    const std::vector<std::string> left = d88test::listDirectory(dir.path());
    if (k.error != 0) {
      EXPECT_EQ(left, std::vector<std::string>());
      continue;
    }
    EXPECT_EQ(left, std::vector<std::string>{name});
    EXPECT_EQ(d88test::readWholeFile(dir.file(name)),
              Bytes(data, data + sizeof data));
  }
}

// While the run goes, another user who may rename entries of the directory
// above swaps the output directory for a symlink to another directory: every
// file still goes into the directory that was opened. The run is stopped
// (SIGSTOP, by strace) as it makes its first temporary file, the swap is
// made, and the run goes on.
TEST_F(ToolTest, SwappedOutputDirectoryKeepsTheFilesWhereTheyWere) {
  if (!d88test::toolIsNative() || !haveStrace()) GTEST_SKIP() << "strace";
  const std::string image = inputs.write("disk.d88", dataDisk());
  const Files files = d88test::dataFiles();
  for (const Temporaries mode : {Temporaries::kUnnamed, Temporaries::kNamed}) {
    SCOPED_TRACE(nameOf(mode));
    const d88test::TempDir shared;
    const d88test::TempDir elsewhere;  // a private directory of the victim
    const std::string out = shared.file("out");
    const std::vector<std::string> args = {"-C", out, image};
    std::vector<std::string> strace =
        traceWith(mode, work.path(), args, "openat");
    // -D: the tool keeps the process ID of the child that execs strace; its
    // calls are counted as they will be made.
    strace.insert(strace.begin(), "-D");
    fs::remove_all(out);
    const TracedRun clean = runTraced(work.path(), strace, args);
    const std::vector<int> opens = callsOnTemporary(clean.trace, "openat");
    ASSERT_FALSE(opens.empty()) << clean.trace;
    fs::remove_all(out);
    fs::create_directory(out);
    strace.push_back("-e");
    strace.push_back("inject=openat:signal=SIGSTOP:when=" +
                     std::to_string(opens[0]));
    const TracedStart start = startTraced(work.path(), strace, args);
    // Stopped for good, not in one of strace's own brief stops.
    int stoppedFor = 0;
    for (int wait = 0; wait < 1000 && stoppedFor < 10; ++wait) {
      usleep(10000);
      const std::string stat =
          readText("/proc/" + std::to_string(start.child) + "/stat");
      const std::size_t state = stat.rfind(") ");
      const bool stopped = state != std::string::npos &&
                           (stat[state + 2] == 'T' || stat[state + 2] == 't');
      stoppedFor = stopped ? stoppedFor + 1 : 0;
    }
    const bool stopped = stoppedFor >= 10;
    ASSERT_TRUE(stopped) << "the tool did not stop at its first file";
    fs::rename(out, shared.file("moved"));
    fs::create_directory_symlink(elsewhere.path(), out);
    const TracedRun r = finishTraced(start, start.child);
    ASSERT_TRUE(WIFEXITED(r.waitStatus)) << r.waitStatus;
    EXPECT_EQ(WEXITSTATUS(r.waitStatus), 0) << r.err;
    expectFilesIn(shared.file("moved"), files);
    expectFilesIn(elsewhere.path(), {});
  }
}

// The same race as a loop: a thread swaps the output directory with a
// symlink to another directory (renameat2's exchange, atomic) as fast as it
// can while the tool runs, again and again. Whichever directory a run
// opened, all of its files are in that one, none in the other, and no
// temporary file is left in either.
TEST_F(ToolTest, OutputDirectorySwappedInALoopGetsAllFilesOrNone) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX directories";
  const std::string image = inputs.write("disk.d88", dataDisk());
  const Files files = d88test::dataFiles();
  const d88test::TempDir shared;
  const d88test::TempDir elsewhere;
  const std::string out = shared.file("out");
  const std::string link = shared.file("link");
  fs::create_directory(out);
  fs::create_directory_symlink(elsewhere.path(), link);
  if (renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, link.c_str(),
                RENAME_EXCHANGE) != 0) {
    GTEST_SKIP() << "no atomic exchange here: " << std::strerror(errno);
  }
  int split = 0;
  int swaps = 0;
  for (int run = 0; run < 20; ++run) {
    std::atomic<bool> stop(false);
    std::thread swapper([&] {
      while (!stop) {
        renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, link.c_str(),
                  RENAME_EXCHANGE);
        ++swaps;
      }
    });
    const auto r = d88test::runTool(work.path(), {"-C", out, image});
    stop = true;
    swapper.join();
    // The real directory is at whichever name is not the link.
    const std::string real = fs::is_symlink(out) ? link : out;
    const std::vector<std::string> inReal = d88test::listDirectory(real);
    const std::vector<std::string> inElsewhere =
        d88test::listDirectory(elsewhere.path());
    if (r.status != 0 || r.err != "" ||
        !(inReal.empty() || inElsewhere.empty()) ||
        inReal.size() + inElsewhere.size() != files.size()) {
      ++split;
      ADD_FAILURE() << "run " << run << ": status " << r.status << ", "
                    << inReal.size() << " files in the opened directory's "
                    << "place, " << inElsewhere.size() << " elsewhere; "
                    << r.err;
    }
    for (const std::string& name : inReal) fs::remove(real + "/" + name);
    for (const std::string& name : inElsewhere) {
      fs::remove(elsewhere.file(name));
    }
  }
  EXPECT_EQ(split, 0);
  EXPECT_GT(swaps, 0);
}

// The file that an interruption removes is the one named pending last, a
// shorter name after a longer one too; then the process ends by the signal.
TEST(PendingTemporaryTest, InterruptionRemovesTheNameKeptLast) {
  const d88test::TempDir dir;
  dir.write("short", kOldBytes);
  dir.write("short-name", kOldBytes);
  const pid_t child = fork();
  if (child == 0) {
    const int at = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    platform::setPendingTemporary(at, "short-name");
    platform::setPendingTemporary(at, "short");
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(d88test::listDirectory(dir.path()),
            std::vector<std::string>{"short-name"});
}

// A directory of -C that was made but cannot be opened (here: no
// descriptor is left, ulimit -n) ends the run before anything is cut.
TEST_F(ToolTest, DirectoryThatCannotBeOpenedCutsNothing) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX limits";
  const std::string image = inputs.write("disk.d88", dataDisk());
  d88test::RunOptions options;
  // Standard input, output and error, and the image; none inherited.
  options.wrapper =
      "sh -c 'exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && ulimit -n 4 && "
      "exec \"$0\" \"$@\"'";
  const auto r = d88test::runTool(work.path(), {"-C", "out", image}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("d88extract: cannot open directory out: ") +
                       std::strerror(EMFILE) + "\n");
  expectFilesIn(work.file("out"), {});
}

#endif

}  // namespace
