// SPDX-License-Identifier: MIT
#include "tests/tool_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/temp_files.h"

namespace d88test {

// Each run becomes one shell command line, executed with std::system, whose exit status and
// captured streams come back as a ToolRun. runTool and runInfo only pick the command and the
// options, and runCommand does the work for both. It quotes the directory, the arguments and the
// redirection targets, but leaves the wrapper and the tool's command as raw shell words.
// Environment variables, read anew at each call, choose the tool and the line endings consoleText
// gives.
std::string shellQuote(const std::string& word) {
  std::string out = "'";
  for (const char ch : word) {
    if (ch == '\'') {
      out += "'\\''";
    } else {
      out += ch;
    }
  }
  return out + "'";
}

namespace {

std::string readText(const std::string& path) {
  const Bytes bytes = readWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string toolCommand() {
  const char* command = std::getenv("D88EXTRACT_COMMAND");
  // Set but empty counts as unset, as in toolIsNative, so the two agree. The value is not quoted,
  // since it may be several words.
  if (command != nullptr && *command != '\0') return command;
  return shellQuote(D88EXTRACT_PATH);
}

std::string infoCommand() {
  const char* command = std::getenv("D88INFO_COMMAND");
  if (command != nullptr && *command != '\0') return command;
  return shellQuote(D88INFO_PATH);
}

bool toolIsNative() {
  const char* command = std::getenv("D88EXTRACT_COMMAND");
  return command == nullptr || *command == '\0';
}

std::string consoleText(const std::string& text) {
  const char* crlf = std::getenv("D88_CONSOLE_CRLF");
  if (crlf == nullptr || std::string(crlf) != "1") return text;
  std::string out;
  for (const char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

ToolRun runTool(const std::string& cwd, const std::vector<std::string>& args,
                bool combined) {
  RunOptions options;
  options.combined = combined;
  return runTool(cwd, args, options);
}

namespace {

ToolRun runCommand(const std::string& tool, const std::string& cwd,
                   const std::vector<std::string>& args,
                   const RunOptions& options) {
  // The logs get a directory apart from cwd, so that they are not listed among the files the tool
  // wrote.
  const TempDir logs;
  std::string command = "cd " + shellQuote(cwd) + " && ";
  if (!options.wrapper.empty()) command += options.wrapper + " ";
  command += tool;
  for (const std::string& arg : args) command += " " + shellQuote(arg);
  const std::string out =
      options.stdoutTo.empty() ? logs.file("out") : options.stdoutTo;
  command += " </dev/null >" + shellQuote(out);
  // 2>&1 has to follow the redirection of standard output, or standard error would go to the old
  // one.
  command += options.combined ? " 2>&1" : " 2>" + shellQuote(logs.file("err"));
  ToolRun run;
  const int status = std::system(command.c_str());
  // std::system returns a wait status, so the exit code must be unpacked. -1 marks a shell that
  // could not be started or did not exit normally.
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (options.stdoutTo.empty()) run.out = readText(logs.file("out"));
  if (!options.combined) run.err = readText(logs.file("err"));
  return run;
}

}  // namespace

ToolRun runTool(const std::string& cwd, const std::vector<std::string>& args,
                const RunOptions& options) {
  return runCommand(toolCommand(), cwd, args, options);
}

ToolRun runInfo(const std::string& cwd, const std::vector<std::string>& args,
                bool combined) {
  RunOptions options;
  options.combined = combined;
  return runCommand(infoCommand(), cwd, args, options);
}

Unprivileged unprivilegedUser(const std::string& groups) {
  Unprivileged user;
  if (geteuid() != 0) {
    user.available = true;
    return user;
  }
  user.wrapper =
      "setpriv --reuid=65534 --regid=65534 " +
      (groups.empty() ? std::string("--clear-groups") : "--groups=" + groups);
  // A trial run as that user: it fails when setpriv is missing or refused, as well as when the
  // path is out of reach.
  user.available = std::system((user.wrapper + " test -x " +
                                shellQuote(D88EXTRACT_PATH) + " 2>/dev/null")
                                   .c_str()) == 0;
  return user;
}

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace d88test
