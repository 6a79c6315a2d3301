// SPDX-License-Identifier: MIT
// Removing the one temporary file being written when the run is interrupted:
// by SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGALRM, SIGXCPU, SIGVTALRM,
// SIGUSR1 or SIGUSR2 on POSIX, by a console control event (Ctrl-C,
// Ctrl-Break, closing the console) on Windows. The process then ends as the
// signal or event would have ended it, so its caller sees the usual status.
// SIGXFSZ is ignored, so that a file-size limit is a write error like any
// other.
#ifndef D88_PLATFORM_CLEANUP_H
#define D88_PLATFORM_CLEANUP_H

#include <cstddef>

#ifndef _WIN32
#include <signal.h>
#endif

namespace platform {

/// The longest name, in bytes, that can be kept pending.
constexpr std::size_t kMaxPendingName = 4095;

/// Keeps `name` (UTF-8, at most kMaxPendingName bytes) as the file to remove
/// if the run is interrupted, in place of any earlier one: on POSIX a name in
/// the directory open as descriptor `directory` (or AT_FDCWD), removed with
/// unlinkat; on Windows, where `directory` is not used, its whole path.
/// Returns false, keeping nothing, for a longer name (which no system call
/// takes). The handlers are installed on the first call (or the first
/// InterruptionsHeld); a signal the process was started ignoring stays
/// ignored.
bool setPendingTemporary(int directory, const char* name);

/// Installs the handlers now, if no call above has: before a file is
/// written that needs no name kept pending.
void installInterruptionHandlers();

/// Forgets the pending file: it has been renamed or removed.
void clearPendingTemporary();

/// Holds interruptions back while it lives, so that none falls between
/// making a temporary file and naming it pending: on POSIX by blocking the
/// signals, on Windows by making the console handler wait.
class InterruptionsHeld {
 public:
  InterruptionsHeld();
  ~InterruptionsHeld();
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

#ifndef _WIN32
 private:
  sigset_t saved_;
#endif
};

}  // namespace platform

#endif  // D88_PLATFORM_CLEANUP_H
