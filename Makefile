# Korvex: top-level targets. Each first installs what is missing (tools/install-deps).
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build build-asan configure configure-normal configure-asan deps demo test test-normal test-asan \
	ctest-normal ctest-asan bench fuzz clean

all: build

deps:
	@tools/install-deps

# New build folders are configured for Ninja where it is installed; a folder keeps the generator
# it was first configured with.
GENERATOR = $$(command -v ninja >/dev/null 2>&1 && echo -G Ninja)
# The tests run TEST_JOBS at a time, the long ones first (their COST, tests/CMakeLists.txt): two
# more than JOBS, since they wait for about half their time on the programs, terminals and X
# servers they start.
TEST_JOBS ?= $(shell echo $$(($(JOBS) + 2)))
CTEST = ctest --output-on-failure -j$(TEST_JOBS)

configure: configure-normal configure-asan

configure-normal: deps
	@[ -f build/CMakeCache.txt ] || cmake $(GENERATOR) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

configure-asan: deps
	@[ -f build-asan/CMakeCache.txt ] || cmake $(GENERATOR) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null

# Configure, build and install the installation root into build/root.
build: configure-normal
	@cmake --build build -j$(JOBS)
	@cmake --install build --prefix build/root >/dev/null

build-asan: configure-asan
	@cmake --build build-asan -j$(JOBS)
	@cmake --install build-asan --prefix build-asan/root >/dev/null

demo: build
	@KORVEX_ROOT=$(CURDIR)/build/root tools/demo

test-normal: build
	@$(MAKE) --no-print-directory ctest-normal

test-asan: build-asan
	@$(MAKE) --no-print-directory ctest-asan

ctest-normal:
	@cd build && $(CTEST)

ctest-asan:
	@cd build-asan && ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(CTEST)

# The normal build and its tests, then the sanitizer build and its tests; at the end, also when a
# phase fails, the time each phase took.
TEST_PHASES = configure:configure build:normal-build ctest-normal:normal-tests \
	build-asan:sanitizer-build ctest-asan:sanitizer-tests
test: deps
	@rc=0; times=""; start=$$(date +%s); \
	for p in $(TEST_PHASES); do \
	  s=$$(date +%s); \
	  $(MAKE) --no-print-directory $${p%%:*} || rc=$$?; \
	  e=$$(date +%s); \
	  times="$$times$$(printf '%-18s %6d s  %3d:%02d' "$${p#*:}" $$((e - s)) $$(((e - s) / 60)) $$(((e - s) % 60)))\n"; \
	  [ $$rc -eq 0 ] || { times="$$times(stopped: $${p#*:} failed)\n"; break; }; \
	done; \
	e=$$(date +%s); \
	printf '\nmake test: the time of each phase (JOBS=%s, TEST_JOBS=%s)\n' "$(JOBS)" "$(TEST_JOBS)"; \
	printf "$$times"; \
	printf '%-18s %6d s  %3d:%02d\n' total $$((e - start)) $$(((e - start) / 60)) $$(((e - start) % 60)); \
	exit $$rc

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
