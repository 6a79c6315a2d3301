#!/bin/sh
# SPDX-License-Identifier: MIT
# wine_test.sh [BUILD [BUILD_WINDOWS]]: runs the end-to-end tests of both
# tools (the suites ToolTest and InfoToolTest of BUILD, by default build/)
# against d88extract.exe and d88info.exe of BUILD_WINDOWS (build-windows/)
# under Wine, then says which tests were skipped and why.
#
# Wine gets a prefix of its own, BUILD_WINDOWS/wineprefix unless WINEPREFIX
# says otherwise, made quietly before the tests when it is missing: on a
# machine that never ran Wine its first-run messages (and its offers to
# install Mono and Gecko, which the tools do not need) would otherwise land
# in the tests' standard error.
set -eu
build=${1:-build}
windows=${2:-build-windows}
build=$(cd "$build" && pwd)
windows=$(cd "$windows" && pwd)
wine=$(command -v wine || echo /usr/lib/wine/wine64)
export WINEPREFIX="${WINEPREFIX:-$windows/wineprefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine_test.sh: making a Wine prefix in $WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wine" wineserver -w >/dev/null 2>&1 || true
fi
log=$(mktemp)
status=0
LANG=C.UTF-8 D88_CONSOLE_CRLF=1 \
  D88EXTRACT_COMMAND="$wine $windows/d88extract.exe" \
  D88INFO_COMMAND="$wine $windows/d88info.exe" \
  ctest --test-dir "$build" -R '^(ToolTest|InfoToolTest)[.]' --no-tests=error \
    --output-on-failure -j "${JOBS:-8}" >"$log" 2>&1 || status=$?
cat "$log"
# The tests that need what only the native build has (a POSIX terminal,
# owners and modes, strace, /proc, /dev/full) skip themselves, each saying
# why; ctest keeps only their names, so their reasons are read from the
# tests themselves.
skipped=$(grep -E '\*\*\*Skipped|Not Run|Skipped' "$log" | grep -oE '(ToolTest|InfoToolTest)\.[A-Za-z0-9_/]+' | sort -u)
if [ -n "$skipped" ]; then
  echo "skipped under Wine, and why:"
  for name in $skipped; do
    why=$(D88EXTRACT_COMMAND="$wine $windows/d88extract.exe" \
          D88INFO_COMMAND="$wine $windows/d88info.exe" D88_CONSOLE_CRLF=1 \
          "$build/tests/d88_tests" --gtest_filter="$name" 2>/dev/null |
          grep -A1 -E 'Skipped$' | grep -vE 'Skipped$|^--$' | head -n 1)
    echo "  $name: ${why:-(no reason given)}"
  done
fi
rm -f "$log"
exit $status
