#!/bin/sh
# SPDX-License-Identifier: MIT
# check_man_pages.sh MANDIR TOOL...: each manual page lints clean with
# mandoc, renders (mandoc -T utf8) with its quotes balanced and no macro
# name in its text, names every option its tool's --help lists, and lists in
# its DIAGNOSTICS every message its tool's sources (beside MANDIR) format,
# and has every section those sources point to.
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
  # As a reader sees it: a macro that swallows its line leaves a quote open
  # or a quote inside one of its own kind, or shows another macro's name.
  rendered=$(mandoc -T utf8 "$page" | col -b)
  quotes=$(printf '%s\n' "$rendered" | sed 's/‘/\n(s\n/g; s/’/\n)s\n/g;
                                           s/“/\n(d\n/g; s/”/\n)d\n/g' |
           grep -E '^[()][sd]$' | awk '
             /^\(/ { kind = substr($0, 2); if (open[kind]) { bad = 1 }
                     open[kind] = 1; next }
             { kind = substr($0, 2); if (!open[kind]) { bad = 1 }
               open[kind] = 0 }
             END { if (bad || open["s"] || open["d"]) print "unbalanced" }')
  if [ -n "$quotes" ]; then
    echo "$page: its quotes are unbalanced as mandoc -T utf8 renders them"
    printf '%s\n' "$rendered" | grep -nE '‘[^’]*‘|’[^‘]*’|“[^”]*“' | head -n 5
    status=1
  fi
  leaked=$(printf '%s\n' "$rendered" | grep -nwE \
    'Ql|Ns|Ar|Fl|Pq|Dq|Sq|Ta|Nm|Xr|Ev|Op|Cm|Li|Sy|Em|Bl|El|Pp|Oo|Oc|Qo|Qc|Bd|Ed')
  if [ -n "$leaked" ]; then
    echo "$page: macro names in its text as mandoc -T utf8 renders it:"
    printf '%s\n' "$leaked"
    status=1
  fi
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
  # A section the tool points to ("Several images" in the manual) is there.
  # shellcheck disable=SC2086
  sections=$(cat $sources | grep -oE '\\"[^"\\]+\\" in the manual' |
             sed -E 's/^\\"//; s/\\" in the manual$//' | sort -u)
  while IFS= read -r section; do
    if [ -n "$section" ] && ! grep -qxF ".Ss $section" "$page" &&
       ! grep -qxF ".Sh $section" "$page"; then
      echo "$page: no section \"$section\", which $name points to"
      status=1
    fi
  done <<EOF
$sections
EOF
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
