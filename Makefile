# The two commands a new user needs: `make demo` and `make test`.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/asan
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all bootstrap build demo test fuzz bench install clean

all: build

bootstrap:
	@scripts/bootstrap.sh

build: bootstrap
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DPDFCODECS_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j$(JOBS)

demo: build
	@scripts/demo.sh $(RELEASE_DIR)/tools/pdfcodec/pdfcodec

# Everything built with AddressSanitizer and UndefinedBehaviorSanitizer; the
# last line printed is ctest's summary.
test: bootstrap
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFCODECS_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_DIR) -j$(JOBS)
	@cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS)

# libFuzzer targets (clang); each runs FUZZ_SECONDS seconds from its corpus.
fuzz: bootstrap
	@scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

bench: bootstrap
	@cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DPDFCODECS_BUILD_TESTS=OFF -DPDFCODECS_BUILD_BENCH=ON >/dev/null
	@cmake --build build/bench -j$(JOBS)
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

install: build
	@cmake --install $(RELEASE_DIR)

clean:
	rm -rf build
