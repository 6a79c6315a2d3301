// SPDX-License-Identifier: MIT
#include "platform/options.h"

#include <cstring>

#include "platform/shown_text.h"

namespace platform {

namespace {

// Takes a command line apart in one pass from left to right, looking up each option's name in the
// caller's table. A value comes from the rest of the same argument or from the next argument; in
// the second case the loop index moves on, so that the value is not read again as an operand or an
// option. The first mistake ends the pass, and what was gathered before it is still returned.
std::string quoted(const std::string& arg) { return "'" + showPath(arg) + "'"; }

const OptionSpec* findShort(char name, const OptionSpec* table,
                            std::size_t rows) {
  for (std::size_t i = 0; i < rows; ++i) {
    // A row without a short name holds 0, which must match nothing.
    if (table[i].shortName != 0 && table[i].shortName == name) return &table[i];
  }
  return nullptr;
}

// Long names match whole: "--dir" is not "--directory".
const OptionSpec* findLong(const std::string& name, const OptionSpec* table,
                           std::size_t rows) {
  for (std::size_t i = 0; i < rows; ++i) {
    // The null test comes first: comparing a std::string with a null pointer is undefined.
    if (table[i].longName != nullptr && name == table[i].longName) {
      return &table[i];
    }
  }
  return nullptr;
}

// A value an option must have: there, and not empty.
bool valueIsWrong(const char* value, const std::string& option,
                  std::string& mistake) {
  // The answer is read from `mistake` itself, so it must be empty on entry; parseCommandLine stops
  // at its first mistake, which keeps that so.
  if (value == nullptr) {
    mistake = "option " + quoted(option) + " needs a value";
  } else if (*value == '\0') {
    mistake = "option " + quoted(option) + " has an empty value";
  }
  return !mistake.empty();
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv, const OptionSpec* table,
                             std::size_t rows) {
  CommandLine line;
  std::vector<const char*> args;
  for (int i = 1; argv != nullptr && i < argc && argv[i] != nullptr; ++i) {
    args.push_back(argv[i]);
  }
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char* arg = args[i];
    const char* next = i + 1 < args.size() ? args[i + 1] : nullptr;
    // An empty argument fails the first '-' test and becomes an operand, so arg[1] is read only
    // when arg[0] is not the terminator.
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
      line.operands.emplace_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (arg[1] == '-') {
      // The first '=' splits: "--directory=a=b" gives the option "--directory" and the value
      // "a=b".
      const char* equals = std::strchr(arg, '=');
      const std::string option =
          equals != nullptr ? std::string(arg, equals) : std::string(arg);
      const OptionSpec* spec = findLong(option.substr(2), table, rows);
      if (spec == nullptr) {
        line.mistake = "unknown option " + quoted(arg);
        break;
      }
      GivenOption given;
      given.id = spec->id;
      if (!spec->takesValue) {
        if (equals != nullptr) {
          line.mistake = "option " + quoted(option) + " takes no value";
          break;
        }
      } else {
        const char* value = equals != nullptr ? equals + 1 : next;
        if (valueIsWrong(value, option, line.mistake)) break;
        // Only a value taken from the next argument uses that argument up.
        if (equals == nullptr) ++i;
        given.value = value;
      }
      line.options.push_back(given);
    } else {
      // A cluster of short options; one that takes a value takes the rest
      // of the argument, or the next one.
      for (const char* at = arg + 1; *at != '\0'; ++at) {
        const std::string option = std::string("-") + *at;
        const OptionSpec* spec = findShort(*at, table, rows);
        if (spec == nullptr) {
          // The name is a single byte, so a non-ASCII letter is reported by its first byte alone,
          // as in '-\xc3'.
          line.mistake = "unknown option " + quoted(option);
          break;
        }
        GivenOption given;
        given.id = spec->id;
        if (spec->takesValue) {
          // With a C that takes a value, "-vCout" gives v, then C with "out"; "-vC" takes the next
          // argument instead.
          const char* value = at[1] != '\0' ? at + 1 : next;
          if (valueIsWrong(value, option, line.mistake)) break;
          if (at[1] == '\0') ++i;
          given.value = value;
          line.options.push_back(given);
          break;
        }
        line.options.push_back(given);
      }
      // The breaks above leave only the cluster's loop; this one ends the whole pass.
      if (!line.mistake.empty()) break;
    }
  }
  return line;
}

std::string tryHelpLine(const char* program) {
  return std::string("Try '") + program + " --help' for more information.\n";
}

}  // namespace platform
