# The two set-up commands of a fresh Debian machine:
#   make test   install what is missing, configure, build, run the whole test suite
#   make run    the same set-up, then start the program
# make test SANITIZE=address,undefined  builds and tests under the sanitizers (build-san/).
# make screenshots  runs the GUI tests with a screenshot folder set: one PNG per
#   window they show, in $(BUILD)/screenshots/ (never committed); the layout
#   tests add every wizard page at two sizes, without and under each window
#   manager (Layout-<manager>-<size>-<page>.png); the Tab-order tests add each
#   page and window with the keyboard focus on a control (TabFocus-*.png).
# make gui-sanitize  builds only the GUI tests under AddressSanitizer and UBSan
#   (build-san/) and runs them, leak checks on; not part of make test.
# make install [PREFIX=/usr/local] [DESTDIR=...]  builds, then installs the
#   program, its share folder, converter, launcher, polkit action, menu entry
#   and icon (cmake --install).
# make sanitize-parsers  builds the test binaries of the parsers, recognizers,
#   file systems, text files and movie pictures under AddressSanitizer and UBSan
#   (build-san/) and runs only their damaged-input cases (truncated, bit-flipped, hostile).
# make bench  builds the benchmarks of bench/ (not part of make build; see
#   bench/README.md).
# make fuzz [FUZZ_SECONDS=60] [FUZZ_DEBUG=-gline-tables-only]  builds the libFuzzer
#   targets with clang (build-fuzz/) and runs each for FUZZ_SECONDS; see
#   tests/Fuzz/README.md. FUZZ_DEBUG=-g0 builds faster, with reports that name
#   functions but not lines.

SANITIZE ?=
ifeq ($(SANITIZE),)
BUILD ?= build
else
BUILD ?= build-san
endif
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_DEBUG ?= -gline-tables-only
PREFIX ?= /usr/local

.PHONY: all deps configure build test run install bench fuzz screenshots gui-sanitize sanitize-parsers clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DVX5_SANITIZE=$(SANITIZE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && { ctest --output-on-failure -j $(JOBS) || { bash $(CURDIR)/tools/summarise-test-failures.sh; exit 1; }; }

run: build
	@bash tools/run.sh $(BUILD)

bench: configure
	@cmake --build $(BUILD) --target bench -j $(JOBS)

install: build
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

screenshots: build
	@rm -rf $(BUILD)/screenshots && mkdir -p $(BUILD)/screenshots
	@cd $(BUILD) && VX5_SCREENSHOT_DIR=$(CURDIR)/$(BUILD)/screenshots ctest -R '^GuiTest(WM-.*)?$$' --output-on-failure
	@ls $(BUILD)/screenshots

gui-sanitize: deps
	@cmake -S . -B build-san -G Ninja -DVX5_SANITIZE=address,undefined >/dev/null
	@cmake --build build-san --target GuiTest GuiLogicTest -j $(JOBS)
	@cd build-san && ctest -R '^Gui(Logic)?Test$$' --output-on-failure

SANITIZED_PARSER_TESTS = FileInfoTest ContentRecognizersTest FileSystemsTest DefragJpegTest DefragQuickTimeTest \
  TranslationTest XMLTest ImageTest
sanitize-parsers: deps
	@cmake -S . -B build-san -G Ninja -DVX5_SANITIZE=address,undefined >/dev/null
	@cmake --build build-san --target $(SANITIZED_PARSER_TESTS) vx5-movie-frame -j $(JOBS)
	@cd build-san/tests && for t in $(SANITIZED_PARSER_TESTS); do \
	  TZ=UTC LC_ALL=C ./$$t --gtest_brief=1 --gtest_filter='*Damaged*:*Hostile*' || exit 1; done

fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DVX5_FUZZ=ON -DVX5_FUZZ_DEBUG=$(FUZZ_DEBUG) >/dev/null
	@cmake --build build-fuzz --target vx5_fuzzers -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash tools/fuzz.sh build-fuzz

clean:
	rm -rf build build-san build-fuzz
