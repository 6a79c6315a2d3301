// SPDX-License-Identifier: MIT
#include "platform/cleanup.h"

#include <atomic>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "platform/windows_text.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {

namespace {

#ifdef _WIN32

// The console handler runs on a thread of its own: the lock keeps it from
// reading the name while the main thread makes or changes it. A critical
// section, since the main thread takes it again inside InterruptionsHeld.
CRITICAL_SECTION pendingLock;
wchar_t pendingName[kMaxPendingName + 1];
bool pendingSet = false;

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ||
      event == CTRL_CLOSE_EVENT) {
    // Kept from here on, so that the main thread makes no other temporary
    // file before the process ends.
    EnterCriticalSection(&pendingLock);
    // Opened with FILE_SHARE_DELETE, the file goes once its handle closes,
    // at the latest when the process ends.
    if (pendingSet) DeleteFileW(pendingName);
    pendingSet = false;
  }
  return FALSE;  // the default handler then ends the process
}

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  InitializeCriticalSection(&pendingLock);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

#else

// Every signal whose default action ends the process and that a user, a
// shell or a limit sends: Ctrl-C and Ctrl-\, kill, a closed terminal or pipe,
// timers, a CPU-time limit and the user's own.
constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT,
                            SIGALRM, SIGXCPU, SIGVTALRM, SIGUSR1, SIGUSR2};

// What the handler reads: the flag is set only once the name and its
// directory are whole, and cleared before they change.
char pendingName[kMaxPendingName + 1];
int pendingDirectory = AT_FDCWD;
volatile sig_atomic_t pendingSet = 0;

// Only async-signal-safe calls: unlinkat, signal, raise.
void onSignal(int signal) {
  const int saved = errno;
  if (pendingSet) ::unlinkat(pendingDirectory, pendingName, 0);
  pendingSet = 0;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = saved;
}

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // A file-size limit then fails the write with EFBIG, which is told and
  // cleaned up like any other write error, instead of ending the run with
  // a part-written file left behind.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
  for (const int signal : kSignals) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The other signals wait while one cleans up.
    for (const int other : kSignals) sigaddset(&action.sa_mask, other);
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) != 0) continue;
    // nohup and background jobs ignore some of them; that stays so.
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

#endif

}  // namespace

void installInterruptionHandlers() { installHandlers(); }

bool setPendingTemporary([[maybe_unused]] int directory, const char* name) {
  installHandlers();
  clearPendingTemporary();
#ifdef _WIN32
  std::wstring wide;
  if (!widen(name, wide) || wide.size() > kMaxPendingName) return false;
  EnterCriticalSection(&pendingLock);
  std::memcpy(pendingName, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  pendingSet = true;
  LeaveCriticalSection(&pendingLock);
#else
  const std::size_t length = std::strlen(name);
  if (length > kMaxPendingName) return false;
  std::memcpy(pendingName, name, length + 1);
  pendingDirectory = directory;
  // The name must be in place before the handler may see the flag.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pendingSet = 1;
#endif
  return true;
}

void clearPendingTemporary() {
#ifdef _WIN32
  installHandlers();
  EnterCriticalSection(&pendingLock);
  pendingSet = false;
  LeaveCriticalSection(&pendingLock);
#else
  pendingSet = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

#ifdef _WIN32

InterruptionsHeld::InterruptionsHeld() {
  installHandlers();
  EnterCriticalSection(&pendingLock);
}

InterruptionsHeld::~InterruptionsHeld() { LeaveCriticalSection(&pendingLock); }

#else

InterruptionsHeld::InterruptionsHeld() {
  installHandlers();
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kSignals) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

InterruptionsHeld::~InterruptionsHeld() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

#endif

}  // namespace platform
