# The front door: `make run` and `make test` set everything up from nothing.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= Release

.PHONY: deps build test test-reliability soak run bench fuzz mutate clean package release sign-manifest test-package test-arm64

deps:
	scripts/install-deps

# Test builds of terminal-app for the real-host tests, each embedding a copy of the UI that the main build
# made (given ui/build itself, they would build the UI again under the main build's table):
# build/automation, which WebKitWebDriver drives; build/update-test, the same with the local update
# endpoint and only the test CA trusted; build/update-next, its successor version to update to. And
# build/sanitize: the host's unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
TEST_BUILD_FLAGS = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUORIN_UI_DIR=$(CURDIR)/build/test-ui
UPDATE_TEST_FLAGS = $(TEST_BUILD_FLAGS) -DQUORIN_UPDATE_TEST_BUILD=ON -DQUORIN_UPDATE_TEST_PKI=$(CURDIR)/build/update-test-pki

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)
	rm -rf build/test-ui && cp -r ui/build build/test-ui
	cmake -S . -B build/automation $(TEST_BUILD_FLAGS) -DQUORIN_AUTOMATION=ON
	cmake --build build/automation -j $(JOBS) --target terminal-app
	cmake -S . -B build/update-test $(UPDATE_TEST_FLAGS) -DQUORIN_AUTOMATION=ON
	cmake --build build/update-test -j $(JOBS) --target terminal-app
	cmake -S . -B build/update-next $(UPDATE_TEST_FLAGS) -DQUORIN_VERSION=43.8.0
	cmake --build build/update-next -j $(JOBS) --target terminal-app
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DQUORIN_UI_DIR=$(CURDIR)/build/test-ui \
	  -DQUORIN_SANITIZE=ON
	cmake --build build/sanitize -j $(JOBS) --target host_tests updater_tests

test: build
	scripts/test

# The reliability suite in its full form (its short form is part of `make test`) and the short fuzzing of
# the host's parsers, about 35 minutes.
test-reliability: build
	scripts/reliability

# Hours at the line rate (SOAK_HOURS, default 4); not part of any test run.
soak: build
	scripts/soak

run: build
	scripts/run

bench: build
	scripts/bench

# The short fuzz run of the host's parsers (about a minute); `scripts/fuzz 3600` is the long one.
fuzz: deps
	scripts/fuzz

# Mutation testing of the UI's link, stores, controls and picture cache; report in out/mutation/ (not part
# of `make test`).
mutate: deps
	scripts/mutate

# The Debian packages of the release build for amd64 and arm64, in build/packages/.
package: deps
	scripts/install-deps --packaging
	scripts/package

# A signed release for every architecture; see README.md, "Publishing a release".
release: deps
	scripts/install-deps --packaging
	EXPIRES="$(EXPIRES)" scripts/release "$(VERSION)" "$(KEY)" "$(PUBKEY)" "$(BASE_URL)"

# The manifest's signature made again with a new expiry (EXPIRES days, default 30), before the old one ends.
sign-manifest:
	EXPIRES="$(EXPIRES)" scripts/sign-manifest "$(MANIFEST)" "$(KEY)" "$(PUBKEY)"

# The package installed into a clean Debian root and started there, a release published and installed by the
# updater, the arm64 executable run under emulation (not part of `make test`: several minutes).
test-package: build
	scripts/install-deps --packaging
	scripts/test-package

# The arm64 package on a whole emulated arm64 station, crashed once under its unit (not part of `make test`
# or CI; the first run builds the station's root, about 15 minutes, later runs reuse it from build/arm64-vm).
test-arm64: package
	scripts/install-deps --arm64-vm
	scripts/test-arm64

clean:
	rm -rf build ui/build ui/.svelte-kit
