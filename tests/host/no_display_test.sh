#!/usr/bin/env bash
# Without a display the program must fail to start with its own message and exit code 101.
set -u
binary=$1
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$binary" 2>&1 >/dev/null)
rc=$?
if [ "$rc" != 101 ]; then echo "exit code $rc, expected 101"; exit 1; fi
case "$err" in
  "Vel Velmora 启动失败: "*) echo "ok: $err" ;;
  *) echo "unexpected message: $err"; exit 1 ;;
esac
