# Thin wrapper around CMake. `make demo` converts the example drawing, `make test` runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build test demo test-sanitize fuzz bench clean windows dist test-windows

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

demo: build
	sh examples/run-demo.sh $(BUILD_DIR)

# Windows: kopa.exe cross-built with MinGW-w64 (the converter alone: the companion programs
# need librsvg and cairo), the release zip with the batch files, and the tests under Wine.
# test-windows also needs the native build, whose test runner drives kopa.exe.
WINDOWS_DIR ?= build-windows
KOPA_VERSION := $(shell sed -n '/^project/s/.* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DIST_ZIP = $(WINDOWS_DIR)/kopa-$(KOPA_VERSION)-windows.zip
DIST_FOLDER = $(WINDOWS_DIR)/dist/KOPA

windows:
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DKOPA_BUILD_TESTS=OFF -DKOPA_BUILD_BENCHMARKS=OFF -DKOPA_BUILD_TOOLS=OFF
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

dist: windows
	rm -rf $(WINDOWS_DIR)/dist $(DIST_ZIP)
	mkdir -p $(DIST_FOLDER)
	x86_64-w64-mingw32-strip -o $(DIST_FOLDER)/kopa.exe $(WINDOWS_DIR)/kopa.exe
	cp dist/KOPA.BAT dist/KOPAZ.BAT dist/kopa.cfg dist/README.txt $(DIST_FOLDER)/
	cd $(WINDOWS_DIR)/dist && zip -q -X -r ../$(notdir $(DIST_ZIP)) KOPA
	KOPA_ZIP=$(DIST_ZIP) KOPA_NATIVE_BINARY=$(abspath $(wildcard $(BUILD_DIR)/kopa)) \
		python3 tests/windows/dist_test.py
	@echo "release zip: $(DIST_ZIP)"

test-windows: build dist
	sh tests/windows/run-under-wine.sh $(BUILD_DIR) $(WINDOWS_DIR) $(DIST_FOLDER)/kopa.exe

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-fuzz $(WINDOWS_DIR)
