# Front door to the CMake build. `make run` and `make test` set up a fresh machine.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test bench clean asan fuzz

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

samples/SAMPLE.DBF: scripts/make-sample.py
	/usr/bin/python3 scripts/make-sample.py $@

run: build samples/SAMPLE.DBF
	./$(BUILD)/tabulon samples/SAMPLE.DBF

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)-bench -j $(JOBS) --target tabulon tabulon_bench
	./$(BUILD)-bench/tabulon_bench
	/usr/bin/python3 bench/terminal_figures.py $(BUILD)-bench/tabulon 1024

# The libFuzzer targets of tests/fuzz, ten minutes each.
fuzz:
	./scripts/run-fuzzers.sh 600

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan
