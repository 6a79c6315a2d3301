// SPDX-License-Identifier: MIT
#include "tests/tool_runner.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/temp_files.h"

namespace d88test {

namespace {

std::string quote(const std::string& word) {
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

std::string readText(const std::string& path) {
  const Bytes bytes = readWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string toolCommand() {
  const char* command = std::getenv("D88EXTRACT_COMMAND");
  if (command != nullptr && *command != '\0') return command;
  return quote(D88EXTRACT_PATH);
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
  const TempDir logs;
  std::string command = "cd " + quote(cwd) + " && " + toolCommand();
  for (const std::string& arg : args) command += " " + quote(arg);
  command += " </dev/null >" + quote(logs.file("out"));
  command += combined ? " 2>&1" : " 2>" + quote(logs.file("err"));
  ToolRun run;
  const int status = std::system(command.c_str());
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readText(logs.file("out"));
  if (!combined) run.err = readText(logs.file("err"));
  return run;
}

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace d88test
