// SPDX-License-Identifier: MIT
// The tools' command lines, taken apart as GNU getopt_long does: options and
// operands in any order, "-C DIR", "-CDIR", "--directory DIR" and
// "--directory=DIR" alike, short options in clusters ("-vh"), and "--" to
// end the options. A tool lists its options in a table, one row each.
#ifndef D88_PLATFORM_OPTIONS_H
#define D88_PLATFORM_OPTIONS_H

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

/// One option of a tool: a row of its table.
struct OptionSpec {
  int id;                // the tool's own name for it
  char shortName;        // 'C' for -C, or 0 when it has none
  const char* longName;  // "directory" for --directory, or nullptr
  bool takesValue;       // a value that is not empty must follow
};

/// An option as it was given.
struct GivenOption {
  int id = 0;
  std::string value;  // "" for an option that takes none
};

/// The command line taken apart.
struct CommandLine {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // the rest, in the order given
  /// What is wrong with the command line, "" when nothing is, such as
  /// "unknown option '-x'". Taking apart stops there: `options` holds the
  /// options before it.
  std::string mistake;
};

/// Takes apart argv[1] to argv[argc - 1] (fewer when a null comes first) by
/// `table`. "-" alone is an operand; after "--" every argument is one. The
/// mistakes: an option not in the table, an option's value missing or
/// empty, and a value given to a long option that takes none
/// ("--help=1"). Arguments are quoted in the mistake as showPath shows
/// them.
CommandLine parseCommandLine(int argc, char** argv, const OptionSpec* table,
                             std::size_t rows);

template <std::size_t kRows>
CommandLine parseCommandLine(int argc, char** argv,
                             const OptionSpec (&table)[kRows]) {
  return parseCommandLine(argc, argv, table, kRows);
}

/// "Try 'PROGRAM --help' for more information.\n"
std::string tryHelpLine(const char* program);

}  // namespace platform

#endif  // D88_PLATFORM_OPTIONS_H
