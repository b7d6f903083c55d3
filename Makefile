# Korvex: top-level targets. Each first installs what is missing (tools/install-deps).
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build build-asan deps demo test test-normal test-asan bench clean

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

clean:
	rm -rf build build-asan build-bench
