#!/bin/sh
# SPDX-License-Identifier: MIT
# check_man_pages.sh MANDIR TOOL...: each manual page lints clean with
# mandoc, names every option its tool's --help lists, and lists in its
# DIAGNOSTICS every message its tool's sources (beside MANDIR) format.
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
  # Every message the tool formats is in DIAGNOSTICS: each run of words
  # between its conversions, as the page's lines joined show it.
  diagnostics=$(printf '%s\n' "$text" | sed -n '/^DIAGNOSTICS/,/^SEE ALSO/p' |
                tr -s ' \t\n' '   ')
  case $name in
    d88extract) sources=$(dirname "$mandir")/extract/*.cpp ;;
    *) sources=$(dirname "$mandir")/info/info.cpp ;;
  esac
  # shellcheck disable=SC2086
  for piece in $(cat $sources | tr '\n' ' ' |
                 grep -oE '(format\( *"|"d88info: )[^"]*"' |
                 sed -E 's/^format\( *"//; s/^"//; s/"$//; s/\\n$//' |
                 sed -E 's/%[a-z]+/\n/g' | sed -E 's/^ +| +$//g; s/ /_/g' |
                 grep -E '.{3}'); do
    words=$(printf '%s' "$piece" | tr '_' ' ')
    if ! printf '%s\n' "$diagnostics" | grep -qF -e "$words"; then
      echo "$page: DIAGNOSTICS lack \"$words\", which $name says"
      status=1
    fi
  done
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
