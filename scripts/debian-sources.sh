#!/usr/bin/env bash
# Prints the sources of Debian SUITE (bookworm, with its -updates and
# -security) that this machine's apt uses, one a line: URI SUITE
# COMPONENTS..., from deb822 .sources files and sources.list alike. The
# fresh chroots and piuparts download from them.
#   debian-sources.sh SUITE
set -euo pipefail

suite=$1
{
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v RS= '
      {
        types = uris = suites = components = ""; enabled = 1
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          line = lines[i]; field = tolower(line); sub(/:.*/, "", field); sub(/^[^:]*:[ \t]*/, "", line)
          if (field == "types") types = line
          else if (field == "uris") uris = line
          else if (field == "suites") suites = line
          else if (field == "components") components = line
          else if (field == "enabled" && line == "no") enabled = 0
        }
        if (!enabled || types !~ /(^| )deb( |$)/) next
        split(uris, u, " "); split(suites, s, " ")
        for (i in u) for (j in s) print u[i], s[j], components
      }' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/\[[^]]*\]//; s/^deb[[:space:]]\+\([^[:space:]]\+\)[[:space:]]\+\(.*\)/\1 \2/p' "$file"
  done
} | awk -v suite="$suite" '$2 ~ "^" suite "(-updates|-security)?$"'
