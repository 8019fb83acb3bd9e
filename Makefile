# Thin wrapper over CMake. `make play` builds and starts the game; `make test` builds and runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS       ?= $(shell nproc)

.PHONY: play build package test unit-tests asan-tests fuzz-tests deps clean bench

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# A Debian package of the installed game in $(BUILD) (quillmoor_VERSION_ARCH.deb).
package: build
	@cmake --build $(BUILD) --target package

play: build
	@cd $(BUILD)/bin && ./quillmoor

# Every test: the unit tests, the same again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of every fuzz target.
test: deps
	@bash scripts/run-tests

unit-tests: deps
	@cmake -S . -B $(BUILD) -G Ninja -DQM_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every benchmark, then one table of figure, goal and ratio (bench/all.sh).
bench: build
	@bash bench/all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
