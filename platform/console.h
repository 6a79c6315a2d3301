// SPDX-License-Identifier: MIT
// The tools' console: their arguments in UTF-8, standard output and standard
// error as a file, a pipe, a terminal or a Windows console wants them, and
// messages under the program's name.
#ifndef D88_PLATFORM_CONSOLE_H
#define D88_PLATFORM_CONSOLE_H

#include <cstdio>
#include <string>
#include <vector>

namespace platform {

/// The program's arguments in UTF-8. On Windows they are taken afresh from
/// the wide-character command line, so that a name outside the system code
/// page (a Japanese file name on a Western system) arrives intact; elsewhere
/// they are `argv` as given.
class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv);
  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;  // into strings_, then a null
};

/// What a stream that is not a UTF-8 terminal or a console gets.
enum class Encoding {
  kAsGiven,   // the bytes the caller gives, its text as it is
  kShiftJis,  // the fixed texts' Shift_JIS bytes, and text in code page 932
  kUtf8,      // the UTF-8 form of everything
};

/// Standard output or standard error as the tools write to it. What goes to
/// a file or a pipe is the bytes the caller gives for scripts; a terminal
/// that shows UTF-8 (the locale says so) gets the UTF-8 form, and a Windows
/// console gets it through WriteConsoleW, whatever its code page. A
/// terminal of another character set gets, with kAsGiven, the UTF-8 form
/// in that set, \xNN where it lacks a character or would take its byte
/// for a C1 control; with kShiftJis, the Shift_JIS bytes.
class ConsoleStream {
 public:
  explicit ConsoleStream(std::FILE* stream);

  /// Writes `bytes` for a file or pipe, `utf8` for a person (or for a file
  /// or pipe that is to get UTF-8).
  void write(const std::string& bytes, const std::string& utf8);
  /// Writes UTF-8 `text` of the tool's own: as it is, or for a stream of
  /// Shift_JIS, in code page 932 where it can be and \xNN where not.
  void write(const std::string& text);
  /// The encoding of what is not a UTF-8 terminal or a console (kAsGiven
  /// until set); `redirectedOnly` leaves a terminal's as it is.
  void setEncoding(Encoding encoding, bool redirectedOnly = false);
  /// Sends on what is buffered; false, and error() set, when that fails.
  bool flush();
  /// The errno value of the first write that failed, 0 when none did.
  int error() const { return error_; }
  /// Whether a person reads it: a terminal or a console.
  bool isTerminal() const { return kind_ != Kind::kBytes || terminal_; }
  /// Whether a person reads it on a terminal whose character set is not
  /// UTF-8: what it is given is shown in that set, \xNN where it lacks a
  /// character.
  bool showsOtherCharset() const { return kind_ == Kind::kBytes && terminal_; }

 private:
  enum class Kind { kBytes, kUtf8Terminal, kWindowsConsole };
  void writeBytes(const std::string& bytes);
  std::FILE* stream_;
  Kind kind_ = Kind::kBytes;
  Encoding encoding_ = Encoding::kAsGiven;
  bool terminal_ = false;
  // A terminal's character set, as its locale names it; "" for ASCII.
  std::string charset_;
  int error_ = 0;
};

/// The locale the user named for the character set: LC_ALL, LC_CTYPE or
/// LANG, the first one that is set and not empty; "" when none is.
std::string namedLocale();

/// Whether the locale name `locale` names UTF-8 as its codeset
/// ("ja_JP.UTF-8", "en_US.utf8", "de_DE.UTF-8@euro"), whether or not that
/// locale is installed.
bool namesUtf8(const std::string& locale);

/// printf into a string.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
format(const char* pattern, ...);

/// A tool's own messages on standard error, each a line under its name:
/// "d88extract: cannot write VOICE: No space left on device". Standard
/// output goes out first, so that a log of both keeps the order of events.
/// Explanations, which say more than the tool always has, go out only for
/// a person: when standard error is a terminal, or when asked for (-v).
class Messages {
 public:
  Messages(const char* program, ConsoleStream& out, ConsoleStream& err)
      : program_(program), out_(out), err_(err) {}

  /// Writes "PROGRAM: TEXT\n".
  void say(const std::string& text);
  /// Writes `bytes` (or `utf8` for a person) as they are, with no name.
  void sayAsIs(const std::string& bytes, const std::string& utf8);
  /// Writes the tool's own UTF-8 `text` as it is, with no name.
  void sayAsIs(const std::string& text);
  /// say(text), when explanations go out.
  void explain(const std::string& text);
  /// Whether explanations go out.
  bool explains() const { return verbose_ || err_.isTerminal(); }
  /// Asks for explanations whatever standard error is.
  void setVerbose(bool verbose) { verbose_ = verbose; }
  /// The answer to a wrong command line: its `mistake` named when there is
  /// one, then the `usage` line as it is, then, for a person, `why` when
  /// there is no mistake to name, then the pointer to --help after a
  /// mistake or for a person.
  void sayUsage(const std::string& mistake, const std::string& usage,
                const std::string& why = std::string());
  /// The run's exit status, once standard output has gone out: 1, after
  /// "PROGRAM: write error: REASON", when it could not, and when a message
  /// could not be given (which leaves the status to say that something is
  /// amiss); `status` otherwise.
  int finish(int status);

 private:
  std::string program_;
  ConsoleStream& out_;
  ConsoleStream& err_;
  bool verbose_ = false;
};

}  // namespace platform

#endif  // D88_PLATFORM_CONSOLE_H
