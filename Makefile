# Thin wrapper over CMake: `make run` and `make test` are the whole quick start.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
# Install and package: the program alone, in a Release build of its own, so
# neither ever rebuilds $(BUILD_DIR) in another type.
RELEASE_DIR ?= build-release
PREFIX ?= /usr/local
DESTDIR ?=

# Every build folder that a target below makes.
BUILD_DIRS = $(BUILD_DIR) build-asan build-bench build-windows $(RELEASE_DIR)

.PHONY: all deps test-deps configure build run test test-sanitize release install uninstall package
.PHONY: screenshot format windows bench reset-settings clean help

all: build ## the same as build

deps: ## install the Debian packages that building and running need
	@./tools/install-deps.sh run

test-deps: ## install those and the ones the tests add
	@./tools/install-deps.sh test

configure: deps ## configure build/ for the program alone
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELTRANE_BUILD_TESTS=OFF $(CMAKE_ARGS)

build: configure ## build the program in build/
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target veltrane

run: build ## build the program and open its window
	@$(BUILD_DIR)/veltrane

test: test-deps ## build the program and its tests in build/ and run every test
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELTRANE_BUILD_TESTS=ON $(CMAKE_ARGS)
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The suite again (all but the memcheck test), built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a debug build, where the framework's leak detector is on too.
test-sanitize: test-deps ## the tests again under ASan and UBSan, in build-asan/
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRANE_SANITIZE=ON $(CMAKE_ARGS)
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

release: deps ## build what install and package need, in build-release/ (Release)
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRANE_BUILD_TESTS=OFF $(CMAKE_ARGS)
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

install: release ## install under PREFIX (default /usr/local), staged under DESTDIR if given
	@cmake -DMODE=install -DBUILD_DIR="$(RELEASE_DIR)" -DPREFIX="$(PREFIX)" -DDESTDIR="$(DESTDIR)" \
		-P cmake/InstallTree.cmake

uninstall: ## remove what the last install put there, by its manifest
	@cmake -DMODE=uninstall -DBUILD_DIR="$(RELEASE_DIR)" -P cmake/InstallTree.cmake

# cpack gives the .deb's own members (debian-binary, control.tar.gz,
# data.tar.gz) the umask's modes: the one Debian's builders use.
package: release ## build the Debian package and its SHA256SUMS in build-release/
	@./tools/install-deps.sh package
	@cd $(RELEASE_DIR) && rm -f veltrane_*.deb && umask 022 && cpack -G DEB && sha256sum veltrane_*.deb >SHA256SUMS

screenshot: build ## redraw docs/screenshot.png from the real window
	@./tools/install-deps.sh screenshot
	@./tools/screenshot.sh $(BUILD_DIR)/veltrane docs/screenshot.png

format: ## format every tracked C++ source with clang-format
	@./tools/install-deps.sh format
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

# The Windows program and its installer, cross-built with MinGW-w64 into
# build-windows/ (veltrane.exe, Veltrane-VERSION-win64.exe and .zip).
windows: ## cross-build the Windows program, its installer and a ZIP in build-windows/
	@./tools/install-deps.sh windows
	@./tools/build-windows.sh build-windows $(JOBS) $(CMAKE_ARGS)

# Benchmarks, in a build directory of their own; results in build-bench/results.
bench: deps ## build and run the benchmarks in build-bench/
	@./bench/install-bench-deps.sh build-bench
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELTRANE_BUILD_BENCHMARKS=ON \
		-DVELTRANE_BUILD_TESTS=OFF $(CMAKE_ARGS)
	@cmake --build build-bench -j $(JOBS)
	@./bench/run-benchmarks.sh build-bench
	@./bench/atspi-startup.sh build-bench

# Settings given through CMAKE_ARGS stay in each build folder's cache until changed.
reset-settings: ## forget every setting given through CMAKE_ARGS: back to the defaults
	@rm -f $(addsuffix /CMakeCache.txt,$(BUILD_DIRS))

clean: ## remove every build folder
	@rm -rf $(BUILD_DIRS)

help: ## list the targets
	@awk -F ':.*## ' '/^[a-z-]+:.*## / { printf "  %-15s %s\n", $$1, $$2 }' $(firstword $(MAKEFILE_LIST))
