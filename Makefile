# make run [FILE=doc.md]   build everything and start the app
# make test                build everything and run every test
SHELL := /bin/bash
.DEFAULT_GOAL := run
BUILD ?= build
# Tests run on a build of their own that carries the test doubles; `make run` never does.
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
# Build settings shared by the page and the host (see README).
VELMORA_SERVICE_ORIGIN ?= https://account.velmora.invalid
VELMORA_CRASH_DSN ?=
VELMORA_LINK_SERVICE_URL ?=
SETTINGS := -DVELMORA_SERVICE_ORIGIN=$(VELMORA_SERVICE_ORIGIN) \
  $(if $(VELMORA_UPDATE_ENDPOINT),-DVELMORA_UPDATE_ENDPOINT=$(VELMORA_UPDATE_ENDPOINT)) \
  $(if $(VELMORA_UPDATER_PUBKEY),-DVELMORA_UPDATER_PUBKEY=$(VELMORA_UPDATER_PUBKEY))

# Every Debian package the build, the tests and the benchmarks need (tools/deps-check reads this list).
APT_PACKAGES := cmake g++ make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsecret-1-dev \
  libsodium-dev libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev zlib1g-dev xvfb xauth fonts-noto-cjk fonts-noto-color-emoji \
  googletest libgtest-dev libgmock-dev libbenchmark-dev dbus-daemon dbus-x11 gnome-keyring libsecret-tools \
  webkit2gtk-driver minisign chromium x11-utils xdotool imagemagick openssl python3
# The part of it that building and running the program needs: `make run` installs only these.
RUN_PACKAGES := cmake g++ make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsecret-1-dev \
  libsodium-dev libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev zlib1g-dev xvfb xauth fonts-noto-cjk fonts-noto-color-emoji python3
ifneq ($(filter-out $(APT_PACKAGES),$(RUN_PACKAGES)),)
  $(error RUN_PACKAGES names packages missing from APT_PACKAGES: $(filter-out $(APT_PACKAGES),$(RUN_PACKAGES)))
endif
NODE_MAJOR_MIN := 20

.PHONY: run test test-host deps deps-run apt apt-run node-check npm web host unit desktop vitest typecheck browser \
  bench clean print-run-packages print-apt-packages

deps: apt npm
deps-run: apt-run npm

# Installs the packages named in PACKAGES that are missing.
define apt_install
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing >/dev/null; \
	fi
endef

apt: node-check
	$(call apt_install,$(APT_PACKAGES))

apt-run: node-check
	$(call apt_install,$(RUN_PACKAGES))

# Checked before anything is installed: Debian 12's own nodejs is too old.
node-check:
	@command -v node >/dev/null || { echo "Node.js $(NODE_MAJOR_MIN) or later is needed (node not found on PATH)"; exit 1; }
	@v=$$(node -p 'process.versions.node.split(".")[0]'); \
	if [ "$$v" -lt $(NODE_MAJOR_MIN) ]; then \
	  echo "Node.js $(NODE_MAJOR_MIN) or later is needed (found $$(node --version))"; exit 1; fi

npm:
	@if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then \
	  npm ci --no-audit --no-fund; fi

web: npm
	VITE_VELMORA_SERVICE_ORIGIN=$(VELMORA_SERVICE_ORIGIN) VITE_VELMORA_CRASH_DSN=$(VELMORA_CRASH_DSN) \
	  VITE_VELMORA_LINK_SERVICE_URL=$(VELMORA_LINK_SERVICE_URL) \
	  npx vite build --logLevel warn

# The program alone: no tests, no benchmarks, nothing of theirs installed.
host: apt-run web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DVELMORA_BENCH=OFF $(SETTINGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run host
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: starting the app in a virtual display (Xvfb)."; \
	  xvfb-run -a -s "-screen 0 1600x1000x24" ./$(BUILD)/korvelle $(FILE); \
	else ./$(BUILD)/korvelle $(FILE); fi

test-host: apt web
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TEST_DOUBLES=ON $(SETTINGS) >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)

# Every suite runs even when an earlier one fails; the exit status tells if any did.
test: deps test-host
	@status=0; \
	$(MAKE) --no-print-directory unit || status=1; \
	$(MAKE) --no-print-directory desktop || status=1; \
	$(MAKE) --no-print-directory typecheck || status=1; \
	$(MAKE) --no-print-directory vitest || status=1; \
	$(MAKE) --no-print-directory browser || status=1; \
	if [ $$status = 0 ]; then echo "make test: all suites passed"; else echo "make test: FAILED"; fi; \
	exit $$status

unit:
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) -E desktop_e2e

desktop:
	cd $(TEST_BUILD) && VELMORA_ARTIFACTS=$(CURDIR)/$(TEST_BUILD)/artifacts ctest --output-on-failure -R desktop_e2e

typecheck:
	npx tsc --noEmit -p tsconfig.json

vitest:
	npx vitest run

browser:
	node tests/e2e/browser/run.mjs

# Built without the test doubles, beside the program's own build.
BENCH_BUILD ?= build-bench
bench: deps web
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF $(SETTINGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	BUILD=$(CURDIR)/$(BENCH_BUILD) bash bench/run.sh

print-run-packages:
	@echo $(RUN_PACKAGES)
print-apt-packages:
	@echo $(APT_PACKAGES)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) dist
