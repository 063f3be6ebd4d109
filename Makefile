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

# Opens the panel. With our VISA library built, it finds the simulated module in slot 5 of a VXI
# mainframe (resources/bus/vxi_slot5.bus); without it, the non-live panel opens. ARGS passes
# options, e.g. make run ARGS=-r
run: build
	@if [ -e $(BUILD)/bin/libsfpvisa.so ] && [ -e resources/bus/vxi_slot5.bus ]; then \
	  SFP_VISA_LIBRARY=$(abspath $(BUILD))/bin/libsfpvisa.so \
	  SFP_BUS_CONFIG=$(abspath resources/bus/vxi_slot5.bus) $(BUILD)/bin/t5150-sfp $(ARGS); \
	else \
	  $(BUILD)/bin/t5150-sfp $(ARGS); \
	fi

clean:
	rm -rf $(BUILD)
