# Newcomer entry points: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup configure build run test package bench fuzz asan clean

setup:
	bash scripts/setup

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds only the window and the default dictionaries, which the build writes into
# $(BUILD)/share/vexa-dictionary, where the program finds them (../share/vexa-dictionary
# from its folder), as installed; the tests are built by `make test`. A start that hands
# over to the window already running ends with exit code 1: that counts as success.
run: setup configure
	cmake --build $(BUILD) -j $(JOBS) --target vexa-dictionary dictionaries
	$(BUILD)/bin/vexa-dictionary; code=$$?; [ $$code -eq 0 ] || [ $$code -eq 1 ]

test: setup build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian package $(BUILD)/vexa-dictionary_<version>_<arch>.deb (CPack).
package: setup build
	cd $(BUILD) && cpack -G DEB

# Every test label (base, engine, dataset, dictionary, tools, ui, app, components) under the sanitizers;
# leaks inside Qt's own libraries are suppressed by tests/lsan.supp (see there).
asan: setup
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_SANITIZE=ON -DVEXA_WITH_GUI=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: setup
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_WITH_BENCH=ON -DVEXA_WITH_GUI=ON
	cmake --build build-bench -j $(JOBS)
	bash bench/run build-bench

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_WITH_FUZZ=ON -DVEXA_WITH_GUI=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_table fuzz_sources fuzz_markup fuzz_article

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz
