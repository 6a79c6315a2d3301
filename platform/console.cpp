// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/options.h"
#include "platform/shift_jis.h"
#include "platform/shown_text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/windows_text.h"
#else
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// Returns null unless the stream is a console. GetConsoleMode fails on the handle of a file or
// pipe, so its failure serves as the test for redirection.
HANDLE consoleHandle(std::FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return handle;
}

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) strings_.push_back(narrow(wide[i]));
    LocalFree(wide);
  } else {
    for (int i = 0; i < argc; ++i) strings_.emplace_back(argv[i]);
  }
  // The pointers are taken only once strings_ is complete: growing that vector can move the
  // strings, and a short string may hold its characters inside itself.
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

ConsoleStream::ConsoleStream(std::FILE* stream) : stream_(stream) {
  if (consoleHandle(stream) != nullptr) kind_ = Kind::kWindowsConsole;
}

void ConsoleStream::write(const std::string& bytes, const std::string& utf8) {
  if (kind_ == Kind::kBytes) {
    writeBytes(encoding_ == Encoding::kUtf8 ? utf8 : bytes);
    return;
  }
  if (kind_ == Kind::kWindowsConsole) {
    std::wstring wide;
    HANDLE handle = consoleHandle(stream_);
    DWORD written = 0;
    // WriteConsoleW bypasses the C buffer, so whatever is still in it has to go out first to keep
    // the order.
    std::fflush(stream_);
    if (handle == nullptr || !widen(utf8.c_str(), wide) ||
        !WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                       &written, nullptr)) {
      if (error_ == 0) error_ = EIO;
    }
  }
}

void ConsoleStream::writeBytes(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() &&
      error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  // The C runtime gives standard error a buffer on its first fwrite; an
  // error message must not wait behind later output.
  if (stream_ == stderr) flush();
}

#else

namespace {

// The character set of the user's locale: "UTF-8" where its name says so
// (a UTF-8 locale that is not installed, common in containers, still says
// what the terminal shows), else the installed locale's codeset, else the
// codeset its name gives ("de_DE.ISO-8859-1"), else "" (ASCII, as "C").
std::string localeCharset() {
  const std::string named = namedLocale();
  if (namesUtf8(named)) return "UTF-8";
  // Ask the user's locale without leaving the program in it.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  std::string charset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr) charset = codeset;
  } else if (named.find('.') != std::string::npos) {
    charset = named.substr(named.find('.') + 1);
    charset = charset.substr(0, charset.find('@'));
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  if (charset == "utf8") return "UTF-8";
  return charset;
}

// `utf8` for a terminal of the character set `charset` (not UTF-8): ASCII
// as it is, each other character that the set holds, and gives back
// unchanged, in its bytes there, and every other byte as \xNN, as a
// Shift_JIS stream shows what code page 932 lacks. A character of one byte
// from 0x80 to 0x9f is escaped too: an 8-bit terminal takes that byte for
// a C1 control (0x9b for CSI), whatever the set calls it.
std::string inCharset(const std::string& utf8, const std::string& charset) {
  bool ascii = true;
  for (const char ch : utf8) ascii &= static_cast<unsigned char>(ch) < 0x80;
  if (ascii) return utf8;
  const iconv_t to = charset.empty() ? reinterpret_cast<iconv_t>(-1)
                                     : iconv_open(charset.c_str(), "UTF-8");
  const iconv_t from = charset.empty() ? reinterpret_cast<iconv_t>(-1)
                                       : iconv_open("UTF-8", charset.c_str());
  const auto convert = [](iconv_t how, const std::string& in,
                          std::string& out) {
    if (how == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(how, nullptr, nullptr, nullptr, nullptr);
    std::string input = in;
    char buffer[16];
    char* inAt = input.data();
    std::size_t inLeft = input.size();
    char* outAt = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(how, &inAt, &inLeft, &outAt, &outLeft) ==
            static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      return false;
    }
    out.assign(buffer, sizeof buffer - outLeft);
    return true;
  };
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    std::uint32_t code = 0;
    std::size_t length = utf8Length(utf8, at, code);
    const std::string character = utf8.substr(at, length != 0 ? length : 1);
    std::string bytes;
    std::string back;
    if (code < 0x80 && length == 1) {
      out += character;
    } else if (length != 0 && convert(to, character, bytes) &&
               !(bytes.size() == 1 &&
                 static_cast<unsigned char>(bytes[0]) < 0xa0) &&
               convert(from, bytes, back) && back == character) {
      out += bytes;
    } else {
      out += escapeBytes(character);
    }
    at += character.size();
  }
  if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
  if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
  return out;
}

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  // A null `argv` or an early null entry ends the list, leaving just the closing null and an
  // argc() of 0 when there was nothing.
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    strings_.emplace_back(argv[i]);
  }
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

ConsoleStream::ConsoleStream(std::FILE* stream) : stream_(stream) {
  terminal_ = isatty(fileno(stream)) != 0;
  if (!terminal_) return;
  charset_ = localeCharset();
  if (charset_ == "UTF-8") kind_ = Kind::kUtf8Terminal;
}

void ConsoleStream::write(const std::string& bytes, const std::string& utf8) {
  if (kind_ == Kind::kUtf8Terminal || encoding_ == Encoding::kUtf8) {
    writeBytes(utf8);
  } else if (terminal_ && encoding_ == Encoding::kAsGiven) {
    // A terminal of another character set: no byte it would take for a
    // control, and no character it lacks, reaches it.
    writeBytes(inCharset(utf8, charset_));
  } else {
    writeBytes(bytes);
  }
}

void ConsoleStream::writeBytes(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() &&
      error_ == 0) {
    // Falls back to EIO because 0 in error_ means that no write has failed.
    error_ = errno != 0 ? errno : EIO;
  }
}

#endif

void ConsoleStream::write(const std::string& text) {
  // One encoding in one stream: the tool's own text in the fixed texts'.
  if (kind_ == Kind::kBytes && encoding_ == Encoding::kShiftJis) {
    write(toShiftJis(text), text);
  } else {
    write(text, text);
  }
}

void ConsoleStream::setEncoding(Encoding encoding, bool redirectedOnly) {
  // A UTF-8 terminal and a console take no notice of it.
  if (!(redirectedOnly && terminal_)) encoding_ = encoding;
}

bool ConsoleStream::flush() {
  // The stream's error indicator is sticky, so a write that failed earlier makes this return false
  // even when the present fflush succeeds.
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

std::string namedLocale() {
  // The first non-empty value wins even if it names no codeset: LC_ALL=C hides LANG=ja_JP.UTF-8,
  // while an empty LC_ALL lets it through.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// Compares only what lies between the first dot and any '@', lowercased and without '-' or '_':
// "de_DE.UTF-8@euro" gives "utf8" and matches, while "C" has no dot and fails.
bool namesUtf8(const std::string& locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string::npos) return false;
  std::string codeset;
  for (std::size_t at = dot + 1; at < locale.size() && locale[at] != '@';
       ++at) {
    const char ch = locale[at];
    if (ch == '-' || ch == '_') continue;
    codeset += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  return codeset == "utf8";
}

// Formats twice, first to measure and then to fill. For "%d-%s" with 12 and "ab" the first pass
// returns 5, and the second is allowed 6 bytes for the closing null. A formatting error, a
// negative length, gives an empty string.
std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  // The measuring pass uses up `args`, so the filling pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) {
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
  }
  va_end(again);
  return text;
}

void Messages::say(const std::string& text) {
  sayAsIs(program_ + ": " + text + "\n");
}

void Messages::explain(const std::string& text) {
  if (explains()) say(text);
}

void Messages::sayAsIs(const std::string& bytes, const std::string& utf8) {
  // The result can be ignored here: a failure stays recorded in out_, and finish() reports it.
  out_.flush();
  err_.write(bytes, utf8);
}

void Messages::sayAsIs(const std::string& text) {
  out_.flush();
  err_.write(text);
}

// With no mistake and standard error redirected, only the usage line goes out unless
// setVerbose(true) was called. With a mistake, `why` is dropped and the help line always follows.
void Messages::sayUsage(const std::string& mistake, const std::string& usage,
                        const std::string& why) {
  if (!mistake.empty()) say(mistake);
  sayAsIs(usage);
  if (mistake.empty() && !why.empty()) explain(why);
  if (!mistake.empty() || explains()) sayAsIs(tryHelpLine(program_.c_str()));
}

int Messages::finish(int status) {
  // Standard output is settled first, since its failure is itself a message for err_. Either
  // stream's failure replaces `status` with 1, even one that was already nonzero.
  if (!out_.flush()) {
    err_.write(program_ + ": write error: " + std::strerror(out_.error()) +
               "\n");
    return 1;
  }
  return err_.error() != 0 ? 1 : status;
}

}  // namespace platform
