# The two set-up commands of a fresh Debian machine:
#   make test   install what is missing, configure, build, run the whole test suite
#   make run    the same set-up, then start the program
# make test SANITIZE=address,undefined  builds and tests under the sanitizers (build-san/).

SANITIZE ?=
ifeq ($(SANITIZE),)
BUILD ?= build
else
BUILD ?= build-san
endif
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DVX5_SANITIZE=$(SANITIZE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@bash tools/run.sh $(BUILD)

clean:
	rm -rf build build-san
