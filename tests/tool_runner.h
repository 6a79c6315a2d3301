// SPDX-License-Identifier: MIT
// Runs the built d88extract as a separate process, as a user would.
//
// By default the tool is the one this build made. D88EXTRACT_COMMAND, when
// set, is the command to run instead (for instance the Windows build under
// Wine), and D88INFO_COMMAND the same for d88info; D88_CONSOLE_CRLF=1 then
// says that their console lines end in CR LF.
#ifndef D88_TESTS_TOOL_RUNNER_H
#define D88_TESTS_TOOL_RUNNER_H

#include <string>
#include <vector>

namespace d88test {

struct ToolRun {
  int status = -1;
  std::string out;  // standard output, or both streams when combined
  std::string err;
};

/// Runs the tool with `args` in the directory `cwd`, capturing standard
/// output and standard error apart, or both into `out` when `combined`.
ToolRun runTool(const std::string& cwd, const std::vector<std::string>& args,
                bool combined = false);

/// How else to run it: standard output to `stdoutTo` instead of the log,
/// and `wrapper` (shell words, such as an strace or setpriv command) before
/// the tool's command.
struct RunOptions {
  bool combined = false;
  std::string stdoutTo;
  std::string wrapper;
};
ToolRun runTool(const std::string& cwd, const std::vector<std::string>& args,
                const RunOptions& options);

/// Runs d88info (D88INFO_COMMAND, or the one this build made) as runTool
/// runs d88extract.
ToolRun runInfo(const std::string& cwd, const std::vector<std::string>& args,
                bool combined = false);

/// The command that runs d88info, as a shell word or words.
std::string infoCommand();

/// How to run the tool as an unprivileged user, whom the file permissions
/// bind: `wrapper` is "" when the tests already run as one, and under root
/// setpriv's command for uid and gid 65534 with the supplementary groups
/// `groups` (setpriv's --groups list; none when empty). `available` is false
/// when that user cannot reach the tool, as from a build under a private home
/// directory.
struct Unprivileged {
  bool available = false;
  std::string wrapper;
};
Unprivileged unprivilegedUser(const std::string& groups = "");

/// `word` quoted for the shell.
std::string shellQuote(const std::string& word);

/// The command that runs the tool, as a shell word or words.
std::string toolCommand();

/// Whether the tool under test is the native one this build made.
bool toolIsNative();

/// `text` with the line endings the tool's console uses.
std::string consoleText(const std::string& text);

/// Names of the entries in directory `path`, sorted.
std::vector<std::string> listDirectory(const std::string& path);

}  // namespace d88test

#endif  // D88_TESTS_TOOL_RUNNER_H
