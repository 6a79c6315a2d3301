// SPDX-License-Identifier: MIT
#include "tests/terminal.h"

#ifdef __linux__
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace d88test {

#ifdef __linux__
// Forks a child on a new pseudo-terminal, gathers what it shows until the terminal yields nothing
// more, then waits for it. The exit status is dropped, so callers can check only the text.
std::string runOnTerminal(const std::string& tool, const std::string& cwd,
                          const std::vector<std::string>& args,
                          const Environment& environment) {
  std::vector<std::string> words = {tool};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into `words`, which must not change until execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return "(forkpty failed)";
  if (child == 0) {
    // _exit, unlike exit, leaves the exit handlers and stdio buffers copied from the test program
    // alone.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
    for (const auto& [name, value] : environment) {
      if (value != nullptr) setenv(name, value, 1);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0) break;  // EIO once the tool has gone
    shown.append(chunk, static_cast<std::size_t>(got));
  }
  close(terminal);
  int status = 0;
  // Reaps the child, which would otherwise stay a zombie.
  waitpid(child, &status, 0);
  return shown;
}
#else
std::string runOnTerminal(const std::string&, const std::string&,
                          const std::vector<std::string>&, const Environment&) {
  return "(no pseudo-terminal here)";
}
#endif

std::string onTerminal(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    // For example, "a\nb" becomes "a\r\nb".
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

}  // namespace d88test
