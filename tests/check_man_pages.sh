#!/bin/sh
# SPDX-License-Identifier: MIT
# check_man_pages.sh MANDIR TOOL...: each manual page lints clean with
# mandoc, and names every option its tool's --help lists.
set -u
mandir=$1
shift
status=0
for tool in "$@"; do
  name=$(basename "$tool" .exe)
  page=$mandir/$name.1
  if ! mandoc -Tlint -W warning "$page"; then
    echo "$page: mandoc finds fault with it"
    status=1
  fi
  text=$(mandoc -Tascii "$page" | col -b)
  for option in $("$tool" --help | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' |
                  tr -d ' ,' | sort -u); do
    if ! printf '%s\n' "$text" | grep -qe "$option"; then
      echo "$page: no $option, which $name --help lists"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "manual pages: $# checked"
exit $status
