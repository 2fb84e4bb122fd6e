# Thin wrapper around CMake. `make` builds build/nuvarion only, `make build`
# builds everything in build/ (the program, the tests, the benchmarks),
# `make test` builds and runs every test (plain and under ASan+UBSan) and
# compiles the Release build the benchmarks use, `make demo` runs the
# questionnaire on a fresh demo board in this terminal.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release

PREFIX ?= /usr/local

.PHONY: all program build test test-plain test-asan test-release test-fuzz demo bench install clean

all: program

# Only the program: the tests and benchmarks are not needed to play or install.
program:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target nuvarion

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: test-plain test-asan test-release test-fuzz

# Every test runs once: a failing test fails the suite. A test that fails
# only now and then is a fault to find (in the board or in the test), never
# one to run again until it passes.
CTEST_FLAGS := --output-on-failure --no-tests=error

test-plain: build
	cd $(BUILD) && ctest $(CTEST_FLAGS) -j $(JOBS)

test-asan:
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNUVARION_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest $(CTEST_FLAGS) -j $(JOBS)

# The Release build (-O3) only compiles here: its warnings differ from the
# other builds' (GCC 12 warns of its own inlining there).
test-release:
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)

# libFuzzer targets (clang) for a bounded time each; FUZZ_SECONDS tunes it.
test-fuzz:
	@$(MAKE) --no-print-directory -j $(JOBS) -C fuzz all OUT=$(CURDIR)/build-fuzz
	@$(MAKE) --no-print-directory -C fuzz run OUT=$(CURDIR)/build-fuzz

demo: program
	@sh scripts/demo.sh $(BUILD)/nuvarion

install: program
	install -D -m 0755 $(BUILD)/nuvarion $(DESTDIR)$(PREFIX)/bin/nuvarion

# The figures of README.md and docs/performance.md: the Release build.
bench:
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)
	@sh bench/compare.sh $(RELEASE_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) build-fuzz
