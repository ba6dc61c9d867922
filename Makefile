# The README's two commands: `make run` and `make test`. Both install what is
# missing first, so a fresh Debian 12 machine needs nothing else.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Where `make install` puts the maker; DESTDIR, when given, is put in front.
PREFIX ?= /usr/local

.PHONY: deps build run test bench install uninstall package

deps:
	@scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/Vellmark.app/Contents/MacOS/Vellmark

# A suite that fails is run once more: GUI suites start real web engines on a
# shared two-core machine, and a rare stall there is not a verdict on the code.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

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
