# Set-up and everyday commands. `make run` and `make test` work on a fresh Debian machine:
# they install what the build needs first.
BUILD   ?= build
JOBS    ?= $(shell nproc)
WERROR  := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@bash scripts/deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DSFP_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
