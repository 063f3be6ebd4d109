# Set-up and everyday commands. `make run` and `make test` work on a fresh Debian machine:
# they install what the build needs first.
BUILD   ?= build
JOBS    ?= $(shell nproc)
WERROR  := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=
# CI builds the same optimised code without debug information, which nobody reads there and which
# costs compile and link time.
CI_BUILD_FLAGS := $(if $(CI),"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
                             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")

.PHONY: all deps configure build test run bench fuzz fuzz-build test-sanitize install clean \
        sanitize-configure format format-check tidy

all: build

deps:
	@bash scripts/deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DSFP_WERROR=$(WERROR) $(CI_BUILD_FLAGS) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Opens the panel. With our VISA library built, it finds the simulated module in slot 5 of a VXI
# mainframe (resources/bus/vxi_slot5.bus); without it, the non-live panel opens. ARGS passes
# options, e.g. make run ARGS=-r; BUS names another bus configuration.
BUS ?= resources/bus/vxi_slot5.bus
run: build
	@if [ -e $(BUILD)/bin/libsfpvisa.so ] && [ -e $(BUS) ]; then \
	  SFP_VISA_LIBRARY=$(abspath $(BUILD))/bin/libsfpvisa.so \
	  SFP_BUS_CONFIG=$(abspath $(BUS)) $(BUILD)/bin/t5150-sfp $(ARGS); \
	else \
	  $(BUILD)/bin/t5150-sfp $(ARGS); \
	fi

# Builds and runs every benchmark program (Release-like build $(BUILD)), then prints one table of
# the speed goals (scripts/bench-targets.txt) against what was measured. The JSON results stay in
# $(BUILD)/bench-results/.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target sfp_benchmark_programs
	@rm -rf $(BUILD)/bench-results && mkdir -p $(BUILD)/bench-results
	@for b in $$(cat $(BUILD)/benchmarks.txt); do \
	  echo "running $$b"; \
	  $(BUILD)/bin/$$b --benchmark_out=$(BUILD)/bench-results/$$b.json --benchmark_out_format=json \
	    >$(BUILD)/bench-results/$$b.txt 2>&1 || echo "  $$b failed, see $(BUILD)/bench-results/$$b.txt"; \
	done
	@python3 scripts/bench-table $(BUILD)/bench-results/*.json

# The whole test suite once more, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, in its own build folder, together with the libFuzzer targets: the
# whole build is compiled with -fsanitize=fuzzer-no-link, so that the libraries under test report
# their coverage to a fuzzer (elsewhere the sanitizer runtime ignores it), and one build serves
# both. -O1 with line tables only is what the sanitizers want: faster to build, stack traces
# still name file and line. The sanitizer runtime is linked into each program; our dlopen()ed
# VISA and driver libraries take it from the program that loads them.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_OPT   := -O1 -gline-tables-only -DNDEBUG
sanitize-configure: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DSFP_SANITIZE=ON -DSFP_FUZZ=ON -DSFP_BENCH=OFF -DSFP_WERROR=$(WERROR) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(SANITIZE_OPT)" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$(SANITIZE_OPT)" \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -D_GLIBCXX_ASSERTIONS" \
	  "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link" $(CMAKE_FLAGS) >/dev/null

test-sanitize: sanitize-configure
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
	  LSAN_OPTIONS=suppressions=$(abspath scripts/lsan.supp):print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang) for every parser of outside input, built in the sanitizer build;
# `make fuzz` runs each for FUZZ_SECONDS, FUZZ_JOBS at a time. Inputs that fail are kept in
# $(SANITIZE_BUILD)/fuzz-artifacts/.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= $(JOBS)
fuzz-build: sanitize-configure
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	@FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/run-fuzzers $(SANITIZE_BUILD) $(FUZZ_SECONDS)

# Installs the programs, their libraries, manual pages, the help and the desktop entry with its
# icon: make install PREFIX=/usr/local (DESTDIR=... for staging). It builds only what it
# installs, in its own build folder, without the test suites (no GoogleTest needed), and
# installs no packages unless asked: make install DEPS=1 (or run make deps first).
PREFIX ?= /usr/local
INSTALL_BUILD ?= build-install
INSTALLED_PROGRAMS := t5150-sfp t5150-sim
install: $(if $(DEPS),deps)
	@cmake -S . -B $(INSTALL_BUILD) -G Ninja -DSFP_TESTS=OFF -DSFP_BENCH=OFF -DSFP_WERROR=$(WERROR) \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(INSTALL_BUILD) -j $(JOBS) --target $(INSTALLED_PROGRAMS)
	@cmake --install $(INSTALL_BUILD) --prefix $(PREFIX)

# Formatting: `make format` rewrites our C and C++ files with .clang-format (clang-format 14);
# `make format-check` changes nothing and fails on any file that differs.
format:
	@bash scripts/format-sources

format-check:
	@bash scripts/format-sources --check

# clang-tidy with .clang-tidy (faults and the 80-line function limit) over the product sources,
# with the compile commands of $(BUILD); fails on any finding.
tidy: build
	@bash scripts/tidy $(BUILD)

clean:
	rm -rf $(BUILD) $(INSTALL_BUILD)
