# The front door: `make run` and `make test` set everything up from nothing.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= Release

.PHONY: deps build test run bench clean

deps:
	scripts/install-deps

# Test builds for the real-host update tests: the same host with the local update endpoint, trusting only
# the test CA, and a successor version to update to. They embed a copy of the UI that the main build made
# (given ui/build itself, they would build the UI again under the main build's table).
UPDATE_TEST_FLAGS = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUORIN_UPDATE_TEST_BUILD=ON \
	-DQUORIN_UI_DIR=$(CURDIR)/build/update-ui -DQUORIN_UPDATE_TEST_PKI=$(CURDIR)/build/update-test-pki

# build/automation: the test build of terminal-app that WebKitWebDriver drives in the real-host tests.
build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)
	rm -rf build/update-ui && cp -r ui/build build/update-ui
	cmake -S . -B build/update-test $(UPDATE_TEST_FLAGS)
	cmake --build build/update-test -j $(JOBS) --target terminal-app
	cmake -S . -B build/update-next $(UPDATE_TEST_FLAGS) -DQUORIN_VERSION=43.8.0
	cmake --build build/update-next -j $(JOBS) --target terminal-app
	cmake -S . -B build/automation -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUORIN_AUTOMATION=ON -DQUORIN_UI_DIR=$(CURDIR)/build/update-ui
	cmake --build build/automation -j $(JOBS) --target terminal-app

test: build
	scripts/test

run: build
	scripts/run

bench: build
	scripts/bench

clean:
	rm -rf build ui/build ui/.svelte-kit
