# The one entry point. `make run` and `make test` install what is missing, build and run.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= Develop
CMAKE_FLAGS ?=
# CI builds from scratch, where batched sources are much cheaper; a developer's tree groups only
# its cheap sources, so that a one-line change rebuilds a few seconds of code (UNITY=ON or OFF
# chooses).
ifeq ($(CI),true)
  CMAKE_FLAGS += -DRUNEL_WERROR=ON
  UNITY ?= ON
endif
UNITY ?= OFF

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
# Lets ccache reuse compiles that read a precompiled header.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: all deps bench-deps configure build run run-app test test-shuffled bench asan fuzz fuzz-build fuzz-long clean

all: build

deps:
	@scripts/install-deps.sh

# pdfLaTeX, which only `make bench` compares against.
bench-deps:
	@scripts/install-deps.sh --bench

configure: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DRUNEL_UNITY=$(UNITY) $(CMAKE_FLAGS)

build: configure
	cmake --build build -j $(JOBS)

# Every example to build/examples/NAME.pdf.
run: build
	@mkdir -p build/examples
	@for f in examples/*/main.rnl; do \
	  name=$${f#examples/}; name=$${name%/main.rnl}; out=build/examples/$$name.pdf; \
	  echo "$$out"; ./build/tools/runel/runel compile $$f $$out || exit 1; \
	done

# The app's tests need a display. Without one, the whole run shares one virtual server: an
# xvfb-run per test process races for display numbers, and -noreset keeps the server from
# restarting (and refusing connections) whenever its last client leaves between two tests.
XVFB := $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1920x1200x24 -noreset")

# The desktop app: `make run-app ARGS=FOLDER` opens that folder's project window too.
run-app: configure
	cmake --build build -j $(JOBS) --target vorel
	./build/app/vorel $(ARGS)

test: build
	cd build && $(XVFB) ctest --output-on-failure -j $(JOBS)

# Each GoogleTest binary once as a whole, its tests shuffled: what one test leaves for the next,
# which ctest's process per test hides.
test-shuffled: build
	cd build && $(XVFB) python3 ../scripts/gtest-shuffled.py . $(JOBS)

# The compile benchmark's documents: their section counts, and the features to leave out of them
# (none: every feature gen_doc.py writes compiles).
BENCH_SECTIONS ?= 10 110 1000
BENCH_WITHOUT ?=
# The edit's speedup is a goal in every repetition of edit/110, and its median over them.
BENCH_EDIT_RUNS ?= 5
BENCH_DOCS := build-release/bench-docs

bench: bench-deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUNEL_BENCH=ON -DRUNEL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-release -j $(JOBS)
	@rm -rf $(BENCH_DOCS)
	@for n in $(BENCH_SECTIONS); do python3 bench/gen_doc.py $$n $(BENCH_DOCS)/$$n --without "$(BENCH_WITHOUT)" || exit 1; done
	@echo "== documents of $(BENCH_SECTIONS) sections, without: $(or $(BENCH_WITHOUT),nothing)"
	@for b in build-release/bench/bench_*; do \
	  echo "== $$b"; RUNEL_BENCH_DOCS=$(BENCH_DOCS) $$b --benchmark_out=build-release/$${b##*/}.json \
	    --benchmark_out_format=json; \
	done
	@echo "== edit/110, $(BENCH_EDIT_RUNS) repetitions"
	@RUNEL_BENCH_DOCS=$(BENCH_DOCS) build-release/bench/bench_compile --benchmark_filter='^edit/110/' \
	  --benchmark_repetitions=$(BENCH_EDIT_RUNS) --benchmark_out=build-release/bench_compile_edits.json \
	  --benchmark_out_format=json
	python3 bench/compare_latex.py --runel build-release/tools/runel/runel --docs $(BENCH_DOCS) \
	  --bench-json build-release/bench_compile.json --edit-json build-release/bench_compile_edits.json \
	  --eval-json build-release/bench_eval.json --out build-release/compare_latex.json

asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRUNEL_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 $(XVFB) ctest --output-on-failure -j $(JOBS)

# `make fuzz-long` runs every target for FUZZ_SECONDS (600 unless given), FUZZ_JOBS at a time, on
# a corpus that grows outside the tree (FUZZ_CORPUS), and ends with a line per target.
ifeq ($(origin FUZZ_SECONDS),undefined)
  FUZZ_LONG_SECONDS := 600
else
  FUZZ_LONG_SECONDS := $(FUZZ_SECONDS)
endif
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= $(shell nproc)
FUZZ_CORPUS ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/runel-fuzz
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DRUNEL_FUZZ=ON -DRUNEL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)

fuzz-long: fuzz-build
	scripts/fuzz-long.sh $(FUZZ_LONG_SECONDS) $(FUZZ_JOBS) $(FUZZ_CORPUS)

fuzz: fuzz-build
	@for f in build-fuzz/fuzz/fuzz_*; do \
	  name=$${f##*/fuzz_}; mkdir -p build-fuzz/corpus/$$name; \
	  seeds=""; [ -d fuzz/corpus/$$name ] && seeds=fuzz/corpus/$$name; \
	  echo "== $$f"; log=build-fuzz/$$name.log; \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp $$f -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=build-fuzz/ build-fuzz/corpus/$$name $$seeds > $$log 2>&1 || { tail -n 60 $$log; exit 1; }; \
	  grep -E '^Done [0-9]+ runs' $$log || { tail -n 60 $$log; echo "$$f ended without fuzzing (no run count)"; exit 1; }; \
	done

clean:
	rm -rf build build-release build-asan build-fuzz
