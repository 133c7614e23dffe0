#!/usr/bin/env bash
# The secret commands against a real Secret Service: a gnome-keyring daemon in
# a private D-Bus session that this script starts (HOME and the XDG folders in
# a temporary folder, so no real keyring is touched), then the same commands
# with no service, with a locked keyring and with a service that never answers.
# Finally everything printed, library debug output included, is searched for
# the secret value used.
#
#   bash tests/host/secret_service_test.sh BUILD/host_tests
#
# Exit status 77: a needed program is not installed (the test is skipped).
set -uo pipefail

tests=${1:?usage: secret_service_test.sh HOST_TESTS_BINARY}
for tool in dbus-run-session dbus-daemon gnome-keyring-daemon gdbus; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-secrets-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No display: an unlock prompt must fail, never open a window and wait.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export G_MESSAGES_DEBUG=all
VELMORA_TEST_SECRET="vt-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')-密钥"
export VELMORA_TEST_SECRET
export KEYRING_PASSWORD=velmora-test-keyring
export TESTS=$tests
log=$work/output.log
failures=0

# One step: runs its command, keeps the output, and fails the step when the
# command fails or a selected test was skipped.
step() {
  local name=$1
  shift
  echo "== $name"
  local out=$work/step.log
  "$@" >"$out" 2>&1
  local rc=$?
  cat "$out" >>"$log"
  grep -E '^\[ *(OK|FAILED|SKIPPED) *\]|answers:|Failure|Expected|Which is' "$out"
  if [ $rc -ne 0 ] || grep -q '^\[  SKIPPED \]' "$out" || ! grep -q '^\[  PASSED  \]' "$out"; then
    echo "FAILED: $name (status $rc)"
    failures=$((failures + 1))
  fi
}

# The command run inside a session bus: unlock (or only start) the keyring
# before anything else touches the bus, then run the tests.
cat >"$work/in-session.sh" <<'EOF'
mode=$1
shift
case $mode in
  unlocked | unlocked-stopped) printf '%s' "$KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1 ;;
  locked) gnome-keyring-daemon --start --components=secrets >/dev/null || exit 1 ;;
esac
if [ "$mode" = unlocked-stopped ]; then
  # The daemon that owns the service name on this bus, and no other process.
  pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets |
        sed -nE 's/^\(uint32 ([0-9]+),\)$/\1/p')
  [ -n "$pid" ] || exit 1
  kill -STOP "$pid"
  "$@"
  rc=$?
  kill -CONT "$pid"
  exit $rc
fi
exec "$@"
EOF

gtest() {  # situation, test name
  env VELMORA_SECRET_SERVICE="$1" "$TESTS" --gtest_filter="SecretServiceIntegration.$2"
}
export -f gtest

# A session bus that offers no services at all (no activation folders).
cat >"$work/bare-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$XDG_RUNTIME_DIR</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

session() { dbus-run-session -- bash "$work/in-session.sh" "$@"; }
bare_session() { dbus-run-session --config-file="$work/bare-bus.conf" -- bash "$work/in-session.sh" "$@"; }

step "keyring: write, read back, replace, delete, read null" \
  session unlocked bash -c 'gtest keyring WriteReadDeleteThroughTheCommands'
step "keyring: written in one run" session unlocked bash -c 'gtest keyring-first-run WrittenInOneRun'
step "a locked keyring and no way to prompt" session locked bash -c 'gtest locked ALockedKeyringIsReportedNotTakenForEmpty'
# A new bus and a new daemon, reading the keyring file the first one wrote.
step "keyring: read back in the next run" session unlocked bash -c 'gtest keyring-next-run ReadBackInTheNextRun'
step "no session bus" env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  bash -c 'gtest unavailable UnavailableServiceAnswersTheErrorTexts'
step "a bus without a Secret Service" bare_session none bash -c 'gtest unavailable UnavailableServiceAnswersTheErrorTexts'
step "a service that never answers" session unlocked-stopped bash -c 'gtest hung "AServiceThatNeverAnswersIsGivenUpOn:SecretServiceIntegration.AHungServiceLeavesOtherCallsFree"'

echo "== the secret value in what was printed"
if grep -qF -- "$VELMORA_TEST_SECRET" "$log"; then
  echo "FAILED: the secret value appears in the output:"
  grep -nF -- "$VELMORA_TEST_SECRET" "$log" | cut -c1-200
  failures=$((failures + 1))
else
  echo "not found in $(wc -l <"$log") lines"
fi

if [ $failures -ne 0 ]; then
  echo "$failures step(s) failed"
  exit 1
fi
echo "all steps passed"
