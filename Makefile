# The two commands a new user needs: `make demo` and `make test`.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/asan
FUZZ_DIR := build/fuzz
BENCH_DIR := build/bench
FUZZ_SECONDS ?= 60

# Warnings as errors: off for the builds users make (demo, install), on for
# the developer builds (test, fuzz, bench). WERROR=ON or OFF overrides both;
# CI runs `make demo WERROR=ON` so that a warning only a Release build sees
# fails there, not for a user.
WERROR ?=
user_werror := $(or $(WERROR),OFF)
dev_werror := $(or $(WERROR),ON)

.PHONY: all bootstrap build demo test exports-update fuzz bench install clean

all: build

bootstrap:
	@scripts/bootstrap.sh

build: bootstrap
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DPDFCODECS_BUILD_TESTS=OFF \
	  -DPDFCODECS_WERROR=$(user_werror) >/dev/null
	@cmake --build $(RELEASE_DIR) -j$(JOBS)

demo: build
	@scripts/demo.sh $(RELEASE_DIR)/tools/pdfcodec/pdfcodec

# Everything built with AddressSanitizer and UndefinedBehaviorSanitizer; the
# last line printed is ctest's summary.
test: bootstrap
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFCODECS_SANITIZE=ON \
	  -DPDFCODECS_WERROR=$(dev_werror) >/dev/null
	@cmake --build $(TEST_DIR) -j$(JOBS)
	@cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS)

# Rewrites tests/exports/exported_symbols.txt from the test build's libraries,
# after a reviewed change to what they export.
exports-update: bootstrap
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFCODECS_SANITIZE=ON \
	  -DPDFCODECS_WERROR=$(dev_werror) >/dev/null
	@cmake --build $(TEST_DIR) --target pdfcodecs pdfcodecs_platform -j$(JOBS)
	@scripts/exported_symbols.sh update $(TEST_DIR)/libpdfcodecs.so $(TEST_DIR)/platform/libpdfcodecs_platform.so

# libFuzzer targets (clang); each runs FUZZ_SECONDS seconds from its corpus.
fuzz: bootstrap
	@PDFCODECS_WERROR=$(dev_werror) scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# The bootstrap also installs the peers the benchmarks time ours against.
bench:
	@scripts/bootstrap.sh --bench
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DPDFCODECS_BUILD_TESTS=OFF \
	  -DPDFCODECS_BUILD_BENCH=ON -DPDFCODECS_WERROR=$(dev_werror) >/dev/null
	@cmake --build $(BENCH_DIR) -j$(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do if [ -x "$$b" ]; then "$$b" || exit 1; fi; done

install: build
	@cmake --install $(RELEASE_DIR)

clean:
	rm -rf build
