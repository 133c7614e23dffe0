#!/usr/bin/env bash
# Checks what `make run` would install against what only the tests need: the
# Debian closure (Depends and PreDepends, recursively) of RUN_PACKAGES must
# hold no package that ships a program the tests or benchmarks start, and
# prints the packages only `make test` brings in.
#   bash tools/check_install_split.sh
set -euo pipefail
cd "$(dirname "$0")/.."
run=$(make -s --no-print-directory print-run-packages)
all=$(make -s --no-print-directory print-apt-packages)
closure() {
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "$@" 2>/dev/null | sed -nE 's/^ *\|?(Pre)?Depends: <?([^ >:]+).*/\2/p; s/^([a-z0-9][^ :]*)$/\1/p' | sort -u
}
closure $run >/tmp/velmora-run-closure.$$
closure $all >/tmp/velmora-all-closure.$$
trap 'rm -f /tmp/velmora-run-closure.$$ /tmp/velmora-all-closure.$$' EXIT
# The programs only tests and benchmarks start, and the packages that ship them.
status=0
for pkg in xdotool webkit2gtk-driver chromium gnome-keyring libsecret-tools minisign imagemagick googletest \
  libgtest-dev libgmock-dev libbenchmark-dev x11-utils; do
  if grep -qx "$pkg" /tmp/velmora-run-closure.$$; then
    echo "make run would install the test package $pkg"
    status=1
  fi
done
echo "packages only make test installs (with what they pull in):"
comm -13 /tmp/velmora-run-closure.$$ /tmp/velmora-all-closure.$$ | tr '\n' ' ' | fold -s -w 110
echo
[ $status = 0 ] && echo "make run installs no test package"
exit $status
