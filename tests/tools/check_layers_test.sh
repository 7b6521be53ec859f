#!/usr/bin/env bash
# The include checker on a copy of the sources: the copy as it is passes, and
# each planted include makes it fail, naming the file.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/scripts"
  cp -r "$repo/src" "$repo/tests" "$repo/devserver" "$work/tree/"
  cp "$repo/scripts/check-layers.sh" "$work/tree/scripts/"
}

failures=0
copy
if ! bash "$work/tree/scripts/check-layers.sh" "$work/tree" >/dev/null 2>"$work/err"; then
  echo "FAIL: the sources as they are fail the check:"; cat "$work/err"; failures=1
fi

# file to plant into | the line planted | what the complaint must say
while IFS='|' read -r file planted expected; do
  copy
  mkdir -p "$(dirname "$work/tree/$file")"
  printf '%s\n' "$planted" >>"$work/tree/$file"
  if bash "$work/tree/scripts/check-layers.sh" "$work/tree" >/dev/null 2>"$work/err"; then
    echo "FAIL: planting '$planted' in $file passed the check"; failures=1
  elif ! grep -qF "$file" "$work/err" || ! grep -qF "$expected" "$work/err"; then
    echo "FAIL: planting '$planted' in $file: expected '$expected' naming the file, got:"; cat "$work/err"; failures=1
  fi
done <<'PLANTS'
src/features/hub/screen/hub_screen.cpp|#include "features/quendra/screen/quendra_screen.h"|hub includes the screen of quendra
src/features/quendra/planted.h|#include "features/agents/dornell_agent.h"|a file of features/quendra/ outside its role folders
src/features/login/screen/login_screen.cpp|   #  include "features/placeholder/screen/placeholder_page.h"|login includes the screen of placeholder
src/features/agents/planted.cpp|#include "features/agent_chat/screen/agent_screen.h"|agents includes the screen of agent_chat
src/core/json.h|#include "features/agents/dornell_agent.h"|a layer above it
src/widgets/message_list.cpp|#include "features/agent_art/chat_colors.h"|a layer above it
src/app/startup.cpp|#include "plugins/audio/audio_plugin.h"|a header of a plugin
src/features/hub/screen/hub_screen.cpp|#include <core/json.h>|a header of the project
src/features/hub/screen/hub_screen.cpp|#include "features/folder_access/screen/folder_access_screen.h"|hub includes the screen of folder_access
tests/widgets/tst_message_list.cpp|#include <support/async_test.h>|a header of the project
PLANTS

# A feature that is not a screen may be shared by screens.
copy
printf '%s\n' '#include "features/agent_art/chat_colors.h"' >>"$work/tree/src/features/hub/screen/hub_screen.cpp"
if ! bash "$work/tree/scripts/check-layers.sh" "$work/tree" >/dev/null 2>"$work/err"; then
  echo "FAIL: a screen including a shared feature failed the check:"; cat "$work/err"; failures=1
fi

# A screen feature may include what a subsystem in role folders offers others.
copy
printf '%s\n' '#include "features/folder_access/state/folder_notifiers.h"' >>"$work/tree/src/features/hub/screen/hub_screen.cpp"
if ! bash "$work/tree/scripts/check-layers.sh" "$work/tree" >/dev/null 2>"$work/err" || [ -s "$work/err" ]; then
  echo "FAIL: a screen including another subsystem's state failed the check:"; cat "$work/err"; failures=1
fi

# The rule over role folders: each planted include fails, naming the file
# and the fault.
while IFS='|' read -r file planted expected; do
  copy
  mkdir -p "$(dirname "$work/tree/$file")"
  printf '%s\n' "$planted" >>"$work/tree/$file"
  if bash "$work/tree/scripts/check-layers.sh" "$work/tree" >/dev/null 2>"$work/err"; then
    echo "FAIL: planting '$planted' in $file passed the check"; failures=1
  elif ! grep -qF "$file" "$work/err" || ! grep -qF "$expected" "$work/err"; then
    echo "FAIL: planting '$planted' in $file: expected '$expected', got:"; cat "$work/err"; failures=1
  fi
done <<'PLANTS'
src/features/planted/data/model.h|#include "features/planted/state/notifier.h"|a data file of planted includes its state
src/features/planted/state/notifier.cpp|#include "features/planted/views/card.h"|a state file of planted includes its views
src/features/planted/views/card.cpp|#include "features/planted/screen/page.h"|a views file of planted includes its screen
src/features/planted/views/card.cpp|#include "features/other/screen/page.h"|planted includes the screen of other
src/features/planted/screen/page.cpp|#include "features/other/screen/page.h"|planted includes the screen of other
PLANTS

# What the rule allows: a screen on its own views, state and data, and on
# another subsystem's views, state and data.
copy
mkdir -p "$work/tree/src/features/planted/screen"
printf '%s\n' '#include "features/planted/views/card.h"' '#include "features/planted/data/model.h"' \
  '#include "features/other/views/card.h"' '#include "features/other/state/notifier.h"' \
  >"$work/tree/src/features/planted/screen/page.cpp"
if ! bash "$work/tree/scripts/check-layers.sh" "$work/tree" >/dev/null 2>"$work/err" || [ -s "$work/err" ]; then
  echo "FAIL: includes the role rule allows were refused or warned:"; cat "$work/err"; failures=1
fi

[ "$failures" -eq 0 ] && echo "check-layers: every planted include fails, the sources pass"
exit "$failures"
