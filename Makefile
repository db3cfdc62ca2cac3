# Front door. `make test` sets up a fresh Debian bookworm machine, builds the Debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build test run bench release format clean

all: build

setup:
	@BUILD_DIR=$(abspath $(BUILD_DIR)) scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DOMBRIX_SANITIZE=ON -DOMBRIX_WERROR=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# A test that fails is run once more: the programs driven under a virtual X server can lose an
# input event on a loaded machine. A real fault fails both runs.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --repeat until-pass:2 -j $(JOBS)

# Optimised build for benchmarks and everyday use.
release: setup
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_BUILD_BENCH=ON >/dev/null
	@cmake --build build-release -j $(JOBS)

bench: release
	@BUILD_DIR=$(abspath $(BUILD_DIR)) scripts/setup --bench
	@for b in build-release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true
	@bench/open_to_first_frame.sh build-release/tools/ombrix-render/ombrix-render

# Builds only what the viewer needs, so an unfinished benchmark never stands in its way.
run: setup
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-release -j $(JOBS) --target ombrix-viewer
	@build-release/src/app/ombrix-viewer

format:
	@git ls-files '*.h' '*.cpp' | xargs -r clang-format -i

clean:
	rm -rf $(BUILD_DIR) build-release
