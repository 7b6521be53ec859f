#!/usr/bin/env bash
# Fails when an include breaks the shape of the sources:
# - a source under src/ includes a header of a higher layer. Layers, lowest
#   first: platform, core, design_system and widgets, features, plugins
#   (modules loaded at run time; nothing in the program includes them), app;
# - a file of a subsystem kept in role folders sits outside them;
# - a header of the project is included with angle brackets, which would let a
#   system header of the same name stand in for it.
# Within src/features/<subsystem>/, role folders rank data < state < views <
# screen: a file includes its own subsystem at or below its own role, and of
# another subsystem only data/, state/ and views/ (what it offers others),
# never screen/.
# Usage: check-layers.sh [repository root]; the default is this script's
# repository.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# A subsystem kept in role folders keeps every file in one, so the role
# rule below sees all of it.
status=0
for subsystem in src/features/*/; do
  if find "$subsystem" -mindepth 1 -maxdepth 1 -type d \( -name data -o -name state -o -name views -o -name screen \) | grep -q .; then
    while IFS= read -r stray; do
      echo "$stray: a file of ${subsystem#src/} outside its role folders (data, state, views, screen)" >&2; status=1
    done < <(find "$subsystem" -type f \( -name '*.h' -o -name '*.cpp' \) | grep -vE "^${subsystem}(data|state|views|screen)/")
  fi
done

# Every header of the project, by the path it is included with.
project_headers=$(for base in src tests devserver; do (cd "$base" && find . -name '*.h' | sed 's|^\./||'); done)

grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' --include='*.h' --include='*.cpp' --include='*.in' \
    src tests devserver |
  awk -v headers="$project_headers" '
    BEGIN {
      role["data"] = 0; role["state"] = 1; role["views"] = 2; role["screen"] = 3
      rank["platform"] = 0; rank["core"] = 10; rank["design_system"] = 20; rank["widgets"] = 20
      rank["features"] = 30; rank["plugins"] = 35; rank["app"] = 40
      n = split(headers, list, "\n"); for (i = 1; i <= n; i++) project[list[i]] = 1
      failed = 0
    }
    function layer(path,   top) { top = path; sub(/\/.*/, "", top); return (top in rank) ? rank[top] : -1 }
    function feature(path,   parts) { if (split(path, parts, "/") >= 3 && parts[1] == "features") return parts[2]; return "" }
    # The role folder of a path under features/<subsystem>/, or "".
    function roleOf(path,   parts) {
      if (split(path, parts, "/") >= 4 && parts[1] == "features" && (parts[3] in role)) return parts[3]
      return ""
    }
    function roleFault(message) { printf "%s\n", message > "/dev/stderr"; failed = 1 }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      if (match(text, /<[^>]+>/)) {
        header = substr(text, RSTART + 1, RLENGTH - 2)
        if (header in project) {
          printf "%s:%s includes <%s>, a header of the project: use \"%s\"\n", file, line, header, header > "/dev/stderr"
          failed = 1
        }
        next
      }
      if (file !~ /^src\// || file == "src/main.cpp") next
      if (!match(text, /"[^"]+"/)) next
      header = substr(text, RSTART + 1, RLENGTH - 2)
      from = substr(file, 5)
      if (layer(from) >= 0 && layer(header) > layer(from)) {
        printf "%s:%s includes \"%s\", a layer above it\n", file, line, header > "/dev/stderr"; failed = 1
      }
      if (layer(header) == 35 && layer(from) != 35) {
        printf "%s:%s includes \"%s\", a header of a plugin\n", file, line, header > "/dev/stderr"; failed = 1
      }
      f = feature(from); t = feature(header)
      rf = roleOf(from); rt = roleOf(header)
      if (f != "" && f == t && rf != "" && rt != "" && role[rt] > role[rf])
        roleFault(sprintf("%s:%s includes \"%s\": a %s file of %s includes its %s", file, line, header, rf, f, rt))
      if (f != "" && t != "" && f != t && rt == "screen")
        roleFault(sprintf("%s:%s includes \"%s\": %s includes the screen of %s", file, line, header, f, t))
    }
    END { exit failed }' || status=1

if [ "$status" -eq 0 ]; then echo "layers: no include points up, no screen includes another"; fi
exit "$status"
