# Thin wrapper around CMake. `make demo` converts the example drawing, `make test` runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build test demo install package format-check test-sanitize test-without-png fuzz \
	fuzz-build fuzz-long bench clean windows dist test-windows FORCE

all: build

# The CMAKE_FLAGS BUILD_DIR was last configured with: rewritten only when they change, so
# that a change configures again and the same flags leave the build alone.
CONFIGURED_FLAGS = $(BUILD_DIR)/make-cmake-flags.txt

$(CONFIGURED_FLAGS): export KOPA_CMAKE_FLAGS = $(CMAKE_FLAGS)
$(CONFIGURED_FLAGS): FORCE
	@mkdir -p $(@D)
	@printf '%s\n' "$$KOPA_CMAKE_FLAGS" | cmp -s - $@ || printf '%s\n' "$$KOPA_CMAKE_FLAGS" > $@

# The Debian packages of .ci/apt-packages the machine lacks, installed where that needs no
# asking (root, or CI set), else the command that installs them printed; the build goes on
# with what can be built. The packages still missing are recorded, so that CMake looks again
# once one has arrived.
MISSING_PACKAGES = $(BUILD_DIR)/make-missing-packages.txt

$(MISSING_PACKAGES): FORCE
	@mkdir -p $(@D)
	@sh scripts/install-packages.sh --record $@

# Said again at the end, where a reader of a long build looks.
SAY_MISSING_PACKAGES = @! grep -q . $(MISSING_PACKAGES) || echo "Built and tested without what needs \
	the missing Debian packages $$(cat $(MISSING_PACKAGES)); the command that installs them is above."

$(BUILD_DIR)/CMakeCache.txt: $(CONFIGURED_FLAGS) $(MISSING_PACKAGES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(SAY_MISSING_PACKAGES)

# Installs under /usr/local, or PREFIX; DESTDIR stages the files in another root.
install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

# The Debian package, in BUILD_DIR.
package: build
	cmake --build $(BUILD_DIR) --target package

# Every C++ source as the committed .clang-format writes it.
CLANG_FORMAT ?= clang-format-14

format-check:
	git ls-files -z '*.cc' '*.h' | xargs -0 $(CLANG_FORMAT) --dry-run --Werror

demo: build
	sh examples/run-demo.sh $(BUILD_DIR)
	$(SAY_MISSING_PACKAGES)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer. A report
# stops the process with a status of its own (86 to 88), which no expected status matches, so
# a report in the converter binary run by an end-to-end case fails that case too.
SANITIZE_DIR ?= build-sanitize
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:exitcode=86:abort_on_error=0 \
	LSAN_OPTIONS=exitcode=87:suppressions=$(CURDIR)/tools/lsan-suppressions.txt:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=88

test-sanitize: $(MISSING_PACKAGES)
	cmake -S . -B $(SANITIZE_DIR) -DKOPA_SANITIZE=address,undefined $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The companion programs as a machine without librsvg and cairo builds them: everything but
# PNG pictures, and the whole suite passes.
NO_PNG_DIR ?= build-without-png

test-without-png: $(MISSING_PACKAGES)
	cmake -S . -B $(NO_PNG_DIR) -DKOPA_WITH_PNG=OFF -DKOPA_BUILD_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(NO_PNG_DIR) -j $(JOBS)
	ctest --test-dir $(NO_PNG_DIR) --output-on-failure -j $(JOBS)

# libFuzzer harnesses (clang, sanitizers). `make fuzz`, run by CI, replays every harness over
# its seeds and its kept inputs (fuzz/regressions/HARNESS/) and explores nothing: one answer
# per commit. `make fuzz-long` explores, FUZZ_LONG_SECONDS per harness, the harnesses side by
# side; FUZZ_LONG_HARNESSES names some of them (blanks or commas apart), all when empty.
FUZZ_DIR ?= build-fuzz
FUZZ_LONG_SECONDS ?= 3600
FUZZ_LONG_HARNESSES ?=

fuzz-build: $(MISSING_PACKAGES)
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DKOPA_FUZZ=ON \
		-DKOPA_SANITIZE=address,undefined -DKOPA_BUILD_TESTS=OFF -DKOPA_BUILD_BENCHMARKS=OFF \
		-DKOPA_BUILD_TOOLS=ON -DKOPA_WITH_PNG=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target kopa_fuzzers

fuzz: fuzz-build
	$(SANITIZER_ENV) sh fuzz/run-fuzzers.sh replay $(FUZZ_DIR)

fuzz-long: fuzz-build
	$(SANITIZER_ENV) sh fuzz/run-fuzzers.sh explore $(FUZZ_DIR) $(FUZZ_LONG_SECONDS) \
		$(FUZZ_LONG_HARNESSES)

# Windows: kopa.exe cross-built with MinGW-w64 (the converter alone: the companion programs
# need librsvg and cairo), the release zip with the batch files, and the tests under Wine.
# test-windows also needs the native build, whose test runner drives kopa.exe.
WINDOWS_DIR ?= build-windows
# The version CMake read from project() when it configured the Windows build.
KOPA_VERSION = $(shell sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WINDOWS_DIR)/CMakeCache.txt)
DIST_ZIP = $(WINDOWS_DIR)/kopa-$(KOPA_VERSION)-windows.zip
DIST_FOLDER = $(WINDOWS_DIR)/dist/KOPA

windows:
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DKOPA_BUILD_TESTS=OFF -DKOPA_BUILD_BENCHMARKS=OFF -DKOPA_BUILD_TOOLS=OFF
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

dist: windows
	$(if $(KOPA_VERSION),,$(error no project version in $(WINDOWS_DIR)/CMakeCache.txt))
	rm -rf $(WINDOWS_DIR)/dist $(DIST_ZIP)
	mkdir -p $(DIST_FOLDER)
	x86_64-w64-mingw32-strip -o $(DIST_FOLDER)/kopa.exe $(WINDOWS_DIR)/kopa.exe
	cp dist/KOPA.BAT dist/KOPAZ.BAT dist/kopa.cfg dist/README.txt $(DIST_FOLDER)/
	cp dist/machines/*.cfg $(DIST_FOLDER)/
	python3 scripts/machine_batch_files.py dist/machines $(DIST_FOLDER)
	cd $(WINDOWS_DIR)/dist && zip -q -X -r ../$(notdir $(DIST_ZIP)) KOPA
	KOPA_ZIP=$(DIST_ZIP) KOPA_VERSION=$(KOPA_VERSION) \
		KOPA_NATIVE_BINARY=$(abspath $(wildcard $(BUILD_DIR)/kopa)) python3 tests/windows/dist_test.py
	@echo "release zip: $(DIST_ZIP)"

test-windows: build dist
	sh tests/windows/run-under-wine.sh $(BUILD_DIR) $(WINDOWS_DIR) $(DIST_FOLDER)/kopa.exe

clean:
	rm -rf $(BUILD_DIR) build-release build-sanitize build-fuzz $(NO_PNG_DIR) $(WINDOWS_DIR)

FORCE:
