# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands of the README: `make demo` and `make check`.
# Plain `make` builds the program and its tools into build/.

BUILD ?= build
TESTBUILD ?= build-test
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup configure demo check test unit e2e xvfb fuzz bench soak clean install uninstall deb screenshots golden

all: configure
	cmake --build $(BUILD) -j $(JOBS)

setup:
	@bash tools/setup.sh

configure: setup
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The saver, full screen, on the demo disc in a demo Windows folder.
demo: all
	bash tools/demo.sh $(BUILD)

# Every test: a sanitizer build with warnings as errors, unit and
# message-sequence tests, headless end-to-end runs, real windows under Xvfb,
# the release program under valgrind's memcheck and under memory limits, and
# short fuzzing runs of every parser of outside input.
check: setup
	@test -f $(TESTBUILD)/CMakeCache.txt || cmake -S . -B $(TESTBUILD) -G "$(GENERATOR)" \
	  -DCMAKE_BUILD_TYPE=Debug -DQMS_WERROR=ON -DQMS_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) --no-print-directory all
	bash tests/memcheck/run.sh $(BUILD)/qmsmov
	bash tests/xvfb-run.sh tests/memlimit/run.sh $(BUILD)/qmsmov
	bash fuzz/run.sh

fuzz:
	bash fuzz/run.sh

# The README's pictures (docs/images/*.png), made headless from scripts.
screenshots: all
	bash tools/screenshots.sh $(BUILD) docs/images

# The reference pictures of the golden-image test (tests/data/golden), made
# again on purpose from this source: says which changed, and leaves each
# changed picture's difference in $(TESTBUILD)/golden/ for a look before the
# commit.
golden: setup
	@test -f $(TESTBUILD)/CMakeCache.txt || cmake -S . -B $(TESTBUILD) -G "$(GENERATOR)" \
	  -DCMAKE_BUILD_TYPE=Debug -DQMS_WERROR=ON -DQMS_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS) --target qmsmov
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 SDL_AUDIODRIVER=dummy \
	  QMS_GOLDEN=update QMS_SOURCE_DIR=$(CURDIR) QMS_BINARY_DIR=$(CURDIR)/$(TESTBUILD) \
	  bash tests/e2e/golden_images.sh $(TESTBUILD)/qmsmov

bench: all
	bash bench/run.sh $(BUILD)

# The long reliability runs (minutes, not part of check): saves killed at
# random, thousands of damaged movies through the sanitizer build, hours of
# play on the virtual clock with memory and descriptors watched.
soak: all
	@test -f $(TESTBUILD)/CMakeCache.txt || cmake -S . -B $(TESTBUILD) -G "$(GENERATOR)" \
	  -DCMAKE_BUILD_TYPE=Debug -DQMS_WERROR=ON -DQMS_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS) --target qmsmov
	@test -f $(BUILD)/soak-disc/QMMV.SD || $(BUILD)/mkdemodisc $(BUILD)/soak-disc >/dev/null
	bash tests/soak/killwrite.sh $(BUILD)/qmsmov 200
	bash tests/soak/longrun.sh $(BUILD)/qmsmov $(CURDIR)/$(BUILD)/soak-disc 7200000 | tail -3
	bash tests/soak/damaged.sh $(TESTBUILD)/qmsmov $(CURDIR)/$(BUILD)/soak-disc 7000 $(JOBS)

# The program, qmsmov-saver, qmsmov-disc, the help pages, the manual page,
# the menu entry and the desktop snippets under PREFIX (staged under DESTDIR).
install: all
	bash tools/install.sh install $(BUILD) "$(PREFIX)" "$(DESTDIR)"

uninstall:
	bash tools/install.sh uninstall $(BUILD) "$(PREFIX)" "$(DESTDIR)"

# The Debian package of the same, checked with lintian: ./qmsmov_*.deb.
deb:
	bash tools/deb.sh

clean:
	rm -rf $(BUILD) $(TESTBUILD) build-fuzz build-deb
