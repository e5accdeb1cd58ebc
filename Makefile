# A thin front for CMake. Every target builds what it needs first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
FUZZ_SECONDS ?= 20
# The project's own builds treat warnings as errors; a consumer's need not.
WERROR     ?= -DBRINDLECAP_WERROR=ON

.PHONY: all setup setup-run configure program build test asan run install fuzz fuzz-smoke bench clean

all: build

# The Debian packages, installed when missing: setup-run for building and
# running alone (setup/packages-run.txt), setup for everything, tests too.
setup:
	@bash setup/ensure-packages run test

setup-run:
	@bash setup/ensure-packages run

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)
# Building and running alone need no test framework: the test folder is left
# out of that configuration, and put back by the next one that builds it.
CONFIGURE_TESTS = $(CONFIGURE) -DBRINDLECAP_TESTS=ON
CONFIGURE_PROGRAMS = $(CONFIGURE) -DBRINDLECAP_TESTS=OFF

configure: setup
	$(CONFIGURE_TESTS) >/dev/null

# The program alone, for run: no test has to be built to look at pictures.
program: setup-run
	$(CONFIGURE_PROGRAMS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target brindlecap

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The sample pictures, in the terminal this was started from. The program
# keeps bc3.cfg in its current directory, so it runs in a scratch folder with
# a copy of the demo configuration and no tracked file changes.
# The build says one line; its output goes to a log, shown only when it fails.
run: setup-run
	@echo "Building $(BUILD)/brindlecap (log: $(BUILD)/run-build.log)"
	@mkdir -p $(BUILD) && { $(CONFIGURE_PROGRAMS) && cmake --build $(BUILD) -j $(JOBS) --target brindlecap; } \
	  >$(BUILD)/run-build.log 2>&1 || { cat $(BUILD)/run-build.log; exit 1; }
	@scratch=$$(mktemp -d) && cp examples/bc3.cfg "$$scratch" && \
	  (cd "$$scratch" && "$(abspath $(BUILD))/brindlecap" "$(CURDIR)"/examples/*.ans); \
	  status=$$?; rm -rf "$$scratch"; exit $$status

# The programs and the man page under PREFIX (DESTDIR works as usual).
install: setup-run
	$(CONFIGURE_PROGRAMS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target installed_programs
	cmake --install $(BUILD) --prefix "$(PREFIX)"

asan: setup
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBRINDLECAP_SANITIZE=ON $(WERROR) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

fuzz: setup
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLECAP_FUZZ=ON -DBRINDLECAP_TESTS=OFF $(WERROR) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each fuzz target for a short time, seeded from the corpus when it is there.
fuzz-smoke: fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run-all $(FUZZ_BUILD)

bench: setup
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBRINDLECAP_BENCH=ON -DBRINDLECAP_TESTS=OFF $(WERROR) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)

# Every figure of docs/PERFORMANCE.md in one run, printed as Markdown
# (about ten minutes; it builds in BENCH_BUILD as bench does).
.PHONY: perf
perf:
	bash bench/run-all $(BENCH_BUILD)
