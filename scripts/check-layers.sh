#!/usr/bin/env bash
# Fails when a source under src/ includes a header of a higher layer.
# Layers, lowest first: platform, core, design_system and widgets, features,
# plugins (modules loaded at run time; nothing in the program includes them), app.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case "$1" in
    platform) echo 0 ;;
    core) echo 10 ;;
    design_system | widgets) echo 20 ;;
    features) echo 30 ;;
    plugins) echo 35 ;;
    app) echo 40 ;;
    *) echo -1 ;;
  esac
}

status=0
while IFS= read -r match; do
  file=${match%%:*}
  rest=${match#*:}
  line=${rest%%:*}
  header=$(sed -E 's/.*#include[[:space:]]*"([^"]+)".*/\1/' <<<"$rest")
  from=$(rank "${file%%/*}")
  to=$(rank "${header%%/*}")
  if [ "$from" -ge 0 ] && [ "$to" -gt "$from" ]; then
    echo "src/$file:$line includes \"$header\", a layer above it" >&2
    status=1
  fi
  if [ "$to" -eq 35 ] && [ "$from" -ne 35 ]; then
    echo "src/$file:$line includes \"$header\", a plugin's own header" >&2
    status=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cpp' --include='*.in' . |
         sed 's|^\./||' | grep -v '^main\.cpp:')

if [ "$status" -eq 0 ]; then echo "layers: no include points up"; fi
exit "$status"
