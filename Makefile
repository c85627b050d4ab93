# The front door: `make run` and `make test` set everything up from nothing.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= Release

.PHONY: deps build test run bench clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)

test: build
	scripts/test

run: build
	scripts/run

bench: build
	scripts/bench

clean:
	rm -rf build ui/build ui/.svelte-kit
