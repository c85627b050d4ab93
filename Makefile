# The front door: `make run` and `make test` set everything up from nothing.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= Release

.PHONY: deps build test run bench clean

deps:
	scripts/install-deps

# build/automation: the test build of terminal-app that WebKitWebDriver drives in the real-host tests;
# it embeds the UI that the main build made.
build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)
	cmake -S . -B build/automation -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUORIN_AUTOMATION=ON -DQUORIN_UI_DIR=$(CURDIR)/ui/build
	cmake --build build/automation -j $(JOBS) --target terminal-app

test: build
	scripts/test

run: build
	scripts/run

bench: build
	scripts/bench

clean:
	rm -rf build ui/build ui/.svelte-kit
