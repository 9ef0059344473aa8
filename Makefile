# Convenience front for the CMake build. `make run` starts the program on a demo data
# directory, `make test` builds and runs every test.
BUILD ?= build
SAN_BUILD ?= build-sanitize
DEMO ?= demo
JOBS ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: build run test test-sanitize bench deb fuzz clean

build:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@test -f $(DEMO)/SETUP2.DAT || $(BUILD)/quirva --demo $(DEMO)
	$(BUILD)/quirva --dir $(DEMO)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-sanitize:
	@test -f $(SAN_BUILD)/CMakeCache.txt || cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUIRVA_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Figures against their references, in one table (not part of `make test`; needs valgrind and
# strace for two of its rows). BENCH_FLAGS=--update-baseline rewrites bench/baseline.txt.
BENCH_FLAGS ?=
bench:
	cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,$(CMAKE_GEN)) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target quirva quirva_bench quirva_bench_minimal_curses
	$(BUILD)/quirva_bench $(BENCH_FLAGS)

deb: build
	cd $(BUILD) && cpack -G DEB

# Each fuzzer runs FUZZ_SECONDS on its corpus (new inputs go to build-fuzz/corpus).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := colour_file setup_file catalogue_file printer_codes_file record_file key_script utf8_input manual_file
fuzz:
	@test -f build-fuzz/CMakeCache.txt || cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIRVA_FUZZ=ON -DQUIRVA_TESTS=OFF
	cmake --build build-fuzz --target fuzz -j $(JOBS)
	for t in $(FUZZ_TARGETS); do mkdir -p build-fuzz/corpus/$$t; \
	  build-fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 build-fuzz/corpus/$$t fuzz/corpus/$$t || exit 1; done

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
