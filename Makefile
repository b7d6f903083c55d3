# Korvex: top-level targets. Each first installs what is missing (tools/install-deps).
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build build-asan deps demo test test-normal test-asan bench fuzz clean

all: build

deps:
	@tools/install-deps

# Configure, build and install the installation root into build/root.
build: deps
	@[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j$(JOBS)
	@cmake --install build --prefix build/root >/dev/null

build-asan: deps
	@[ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j$(JOBS)
	@cmake --install build-asan --prefix build-asan/root >/dev/null

demo: build
	@KORVEX_ROOT=$(CURDIR)/build/root tools/demo

test-normal: build
	@cd build && ctest --output-on-failure -j$(JOBS)

test-asan: build-asan
	@cd build-asan && ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

test: deps
	@$(MAKE) --no-print-directory test-normal
	@$(MAKE) --no-print-directory test-asan

bench: deps
	@[ -f build-bench/CMakeCache.txt ] || cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF -DKX_BENCH=ON >/dev/null
	@cmake --build build-bench -j$(JOBS)
	@cmake --install build-bench --prefix build-bench/root >/dev/null
	@KORVEX_ROOT=$(CURDIR)/build-bench/root tools/bench build-bench

# The fuzz targets of the import readers (clang, libFuzzer, address and undefined-behaviour
# sanitizers), each run for FUZZ_TIME seconds; not part of `make test`.
FUZZ_TIME ?= 60
fuzz: deps
	@[ -f build-fuzz/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S tests/fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j$(JOBS)
	@tests/fuzz/run_fuzz build-fuzz $(FUZZ_TIME)

clean:
	rm -rf build build-asan build-bench build-fuzz
