# Thin wrapper over CMake: `make run` and `make test` are the whole quick start.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-sanitize screenshot format bench clean

all: build

deps:
	@./tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/veltrane

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a debug build, where the framework's leak detector is on too.
test-sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRANE_SANITIZE=ON $(CMAKE_ARGS)
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

screenshot: build
	@./tools/screenshot.sh $(BUILD_DIR)/veltrane docs/screenshot.png

format:
	@clang-format -i src/*.cpp src/*.h src/platform/*.cpp src/platform/*.h tests/*.cpp tests/*.h tools/*.cpp bench/*.cpp

# Benchmarks, in a build directory of their own; results in build-bench/results.
bench: deps
	@./bench/install-bench-deps.sh build-bench
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELTRANE_BUILD_BENCHMARKS=ON \
		-DVELTRANE_BUILD_TESTS=OFF $(CMAKE_ARGS)
	@cmake --build build-bench -j $(JOBS)
	@./bench/run-benchmarks.sh build-bench
	@./bench/atspi-startup.sh build-bench

clean:
	@rm -rf $(BUILD_DIR) build-asan
