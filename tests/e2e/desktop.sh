#!/usr/bin/env bash
# Runs the desktop end-to-end tests: the real binary under Xvfb, in a private
# D-Bus session with an unlocked keyring, driven through WebKitWebDriver.
set -euo pipefail
binary=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d "${TMPDIR:-/tmp}/velmora-e2e.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" NO_AT_BRIDGE=1 VELMORA_BINARY="$binary"
# Not exec'd: the trap above must run when the tests end.
status=0
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  printf "ci-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  node "'"$here"'/desktop/run.mjs" "$@"
' bash "${@:2}" || status=$?
exit $status
