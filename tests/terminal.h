// SPDX-License-Identifier: MIT
// Runs a built tool on a pseudo-terminal, as a person would, and gives back
// all it showed there: standard output and standard error in the order they
// were written, each newline as the terminal's CR LF.
#ifndef D88_TESTS_TERMINAL_H
#define D88_TESTS_TERMINAL_H

#include <string>
#include <utility>
#include <vector>

namespace d88test {

/// Variables for the tool's environment: each name with its value, after
/// LC_ALL, LC_CTYPE and LANG are all removed. A null value leaves the name
/// unset.
using Environment = std::vector<std::pair<const char*, const char*>>;

/// Runs `tool` with `args` in `cwd` on a pseudo-terminal with `environment`.
std::string runOnTerminal(const std::string& tool, const std::string& cwd,
                          const std::vector<std::string>& args,
                          const Environment& environment);

/// `text` as a terminal shows it: each newline as CR LF.
std::string onTerminal(const std::string& text);

}  // namespace d88test

#endif  // D88_TESTS_TERMINAL_H
