# Convenience front for the CMake build. On a fresh Debian or Ubuntu machine each target
# first installs the packages it needs and this machine lacks (tools/install-deps).
#   make run     build the program, create the demo data directory ./demo if needed, start it
#   make test    build everything and run every test
# PRINTING=no leaves out the CUPS and PDF printers and their libraries; PRINTER=ADDRESS chooses
# the printer of `make run`; QUIRVA_INSTALL_DEPS=check installs nothing, it only names
# what is missing.
BUILD ?= build
SAN_BUILD ?= build-sanitize
DEMO ?= demo
JOBS ?= $(shell nproc)
PRINTING ?= yes
PRINTER ?=
DEPS := tools/install-deps $(if $(filter no,$(PRINTING)),--without-printing)
# The program's own builds link SQLite and zlib in (start-up binds no library of theirs); the
# Debian package takes the system's shared ones, so that their security updates reach it.
LINK_OWN := -DQUIRVA_STATIC_SQLITE=ON
LINK_SYSTEM := -DQUIRVA_STATIC_SQLITE=OFF
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

# configure(DIR, OPTIONS): a new build directory gets the generator and OPTIONS; an existing
# one is configured again with OPTIONS, so that libraries installed since are found.
configure = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,$(CMAKE_GEN)) $(2)

.PHONY: build run test test-sanitize bench deb fuzz clean

# The program alone, then the tests too when the build directory has them.
build:
	@$(DEPS) run
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(LINK_OWN) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DQUIRVA_TESTS=OFF))
	cmake --build $(BUILD) -j $(JOBS)

# Only what running needs: the program and its printer module, not the tests.
run:
	@$(DEPS) run
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(LINK_OWN) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DQUIRVA_TESTS=OFF))
	cmake --build $(BUILD) -j $(JOBS) --target quirva
	@test -f $(DEMO)/SETUP2.DAT || $(BUILD)/quirva --demo $(DEMO)
	@printer='$(PRINTER)'; printer=$${printer:-$$QUIRVA_PRINTER}; \
	echo "Printing goes to $${printer:-$(DEMO)/PRINTER.OUT}; choose another printer with --printer or QUIRVA_PRINTER"
	$(BUILD)/quirva --dir $(DEMO) $(if $(PRINTER),--printer '$(PRINTER)')

test:
	@$(DEPS) test
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(LINK_OWN) -DQUIRVA_TESTS=ON)
	cmake --build $(BUILD) -j $(JOBS)
	@status=0; (cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300) || status=$$?; \
	tools/skipped-tests $(BUILD); exit $$status

test-sanitize:
	@$(DEPS) test
	@$(call configure,$(SAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DQUIRVA_SANITIZE=ON -DQUIRVA_TESTS=ON)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	@status=0; (cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600) || status=$$?; \
	tools/skipped-tests $(SAN_BUILD); exit $$status

# Figures against their references, in one table (not part of `make test`; valgrind and
# strace give two of its rows). BENCH_FLAGS=--update-baseline rewrites bench/baseline.txt.
BENCH_FLAGS ?=
bench:
	@$(DEPS) bench
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(LINK_OWN))
	cmake --build $(BUILD) -j $(JOBS) --target quirva quirva_bench quirva_bench_minimal_curses quirva_bench_no_sync
	$(BUILD)/quirva_bench $(BENCH_FLAGS)

deb:
	@$(DEPS) run deb
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(LINK_SYSTEM))
	cmake --build $(BUILD) -j $(JOBS) --target quirva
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
