# The README's two commands: `make run` and `make test`. Both install what is
# missing first, so a fresh Debian 12 machine needs nothing else.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Where `make install` puts the maker; DESTDIR, when given, is put in front.
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60

# `make test SANITIZE=1`: the same suites, our code built with
# AddressSanitizer and UndefinedBehaviorSanitizer, in its own build folder.
ifeq ($(SANITIZE),1)
BUILD_DIR := build-sanitize
CMAKE_OPTIONS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLMARK_SANITIZE=ON
# Any leak the unit suites report is ours (scripts/lsan.supp stays empty);
# the GUI suites run without leak checking, see tests/CMakeLists.txt.
export ASAN_OPTIONS := detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0
export LSAN_OPTIONS := suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1
else ifeq ($(MAKECMDGOALS),unused)
# `make unused`: its own build, without link-time optimisation, with maps.
BUILD_DIR := build-unused
CMAKE_OPTIONS := -DCMAKE_BUILD_TYPE=Release -DVELLMARK_LINK_MAPS=ON
else
CMAKE_OPTIONS := -DCMAKE_BUILD_TYPE=Release
endif
# `WERROR=1`: warnings fail the build, as in CI. Given each time, so a build
# folder configured for CI goes back to warnings when it is not.
CMAKE_OPTIONS += -DVELLMARK_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

.PHONY: deps build run test bench fuzz install uninstall package unused

deps:
	@scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_OPTIONS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/Vellmark.app/Contents/MacOS/Vellmark

# Every suite runs once: a failure is a verdict, to be found and mended.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/deps.sh --bench
	@bench/run.sh $(BUILD_DIR)

# The prefix is given at install time, so changing it needs no rebuild.
install: build
	DESTDIR="$(if $(DESTDIR),$(abspath $(DESTDIR)))" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# Removes what the last install wrote, as its manifest lists it, under the
# DESTDIR that install used.
uninstall:
	@DESTDIR="$(if $(DESTDIR),$(abspath $(DESTDIR)))" cmake --build $(BUILD_DIR) --target uninstall

# The Debian package: $(BUILD_DIR)/vellmark_<version>_<arch>.deb, under /usr.
package: build
	@cmake --build $(BUILD_DIR) --target package

# Each fuzz target for FUZZ_SECONDS from its seeds, built with clang into
# build-fuzz/; ends non-zero with the failing input's path.
fuzz:
	@scripts/deps.sh --fuzz
	@scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS) $(JOBS)

# Fails on a function of ours that no program or test calls: the linker's
# --gc-sections removed it from every executable that took in its file.
unused: build
	@scripts/unused_functions.py $(BUILD_DIR)
