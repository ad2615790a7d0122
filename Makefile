# Front door to the CMake build. `make run` and `make test` set up a fresh machine.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX  ?= /usr/local

# Compiled objects are shared between build folders and clones through ccache
# when it is there: paths below this folder are taken relative to it.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
LAUNCHER := -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
endif

.PHONY: all deps deps-test deps-bench build run install uninstall test bench fuzz clean asan

all: build

# The Debian packages of each set (scripts/install-deps.sh): building and
# running need the first; the tests, fuzzers and benchmarks add theirs.
deps:
	@./scripts/install-deps.sh run
deps-test:
	@./scripts/install-deps.sh test
deps-bench:
	@./scripts/install-deps.sh bench

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) $(LAUNCHER) $(CMAKE_FLAGS)

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

samples/SAMPLE.DBF: scripts/make-sample.py
	/usr/bin/python3 scripts/make-sample.py $@

# Builds the program alone and runs it on a copy of the sample in the build
# folder: the committed sample never changes.
run: deps $(BUILD)/Makefile samples/SAMPLE.DBF
	cmake --build $(BUILD) -j $(JOBS) --target run

# A stripped Release build of the program alone, in a folder of its own.
# PREFIX=/usr/local by default; DESTDIR is honoured as usual.
install: deps
	cmake -S . -B $(BUILD)-release -DCMAKE_BUILD_TYPE=Release -DTABULON_TESTS=OFF $(LAUNCHER)
	cmake --build $(BUILD)-release -j $(JOBS) --target tabulon
	cmake --install $(BUILD)-release --prefix $(PREFIX) --strip

# Removes what `make install` put there (same PREFIX and DESTDIR).
uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/tabulon" "$(DESTDIR)$(PREFIX)/share/man/man1/tabulon.1"

# The test suite is configured in even when the folder was set up by
# `make run` before GoogleTest was there.
test: deps-test
	cmake -S . -B $(BUILD) $(LAUNCHER) -DTABULON_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps-bench
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release $(LAUNCHER)
	cmake --build $(BUILD)-bench -j $(JOBS) --target tabulon tabulon_bench
	./$(BUILD)-bench/tabulon_bench
	/usr/bin/python3 bench/terminal_figures.py $(BUILD)-bench/tabulon 1024
	./bench/commands.sh $(BUILD)-bench/tabulon

# The libFuzzer targets of tests/fuzz, ten minutes each.
fuzz: deps-test
	./scripts/run-fuzzers.sh 600

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-release
