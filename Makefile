# Ferolune: `make demo` and `make test` each set up a fresh Debian machine
# (packages, build) before doing their job.
JOBS ?= 2
BUILD := build
CMAKE_COMMON := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

RELEASE_DIR := $(BUILD)/release
ASAN_DIR := $(BUILD)/asan
TSAN_DIR := $(BUILD)/tsan
# The fuzz targets are built in the AddressSanitizer tree (see test-fuzz).
FUZZ_DIR := $(ASAN_DIR)
SANITIZER_TREE := -DFEROLUNE_BUILD_PLUGIN=OFF -DFEROLUNE_BUILD_BENCH=OFF
# One clang tree under ASan + UBSan with libFuzzer's coverage for both the unit
# tests and the fuzz targets, so the core and JUCE are compiled once for both.
ASAN_TREE := $(SANITIZER_TREE) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DFEROLUNE_SANITIZE=address,undefined -DFEROLUNE_BUILD_FUZZ=ON
# The ThreadSanitizer tree builds the unit binary from the files holding
# *Concurrency* suites only: those are all it runs.
TSAN_TREE := $(SANITIZER_TREE) -DFEROLUNE_BUILD_TOOLS=OFF -DFEROLUNE_CONCURRENCY_TESTS_ONLY=ON \
	-DFEROLUNE_SANITIZE=thread

.PHONY: all bootstrap build check-includes test test-release test-asan test-tsan test-fuzz demo bench bench-peers docs install clean

all: build

bootstrap:
	@bash scripts/bootstrap.sh

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON)

build: bootstrap $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j$(JOBS)

# Every step runs even after one fails; the last lines name the failed steps,
# their trees and their failed tests (logs in build/logs).
TEST_STEPS := check-includes test-release test-asan test-tsan test-fuzz
test: bootstrap
	@bash scripts/test-trees.sh $(MAKE) $(TEST_STEPS)

# Folders include each other one way only (layers in scripts/check-includes.py);
# checked first, with the checker's own test.
check-includes: bootstrap
	python3 scripts/check-includes.py src
	python3 tests/scripts/check_includes_test.py

test-release: build
	python3 scripts/check-test-labels.py $(RELEASE_DIR)
	cd $(RELEASE_DIR) && ctest -j$(JOBS) --no-tests=error --output-on-failure --timeout 900

# The unit suite under AddressSanitizer + UndefinedBehaviorSanitizer, but for
# the tests labelled slow (the state fuzz loops, which the fuzz targets cover).
test-asan: bootstrap
	cmake -S . -B $(ASAN_DIR) $(CMAKE_COMMON) $(ASAN_TREE)
	cmake --build $(ASAN_DIR) -j$(JOBS) --target ferolune_tests
	python3 scripts/check-test-labels.py $(ASAN_DIR)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest -j$(JOBS) --no-tests=error --output-on-failure --timeout 900 -LE slow

# Every threading test (suites named *Concurrency*) under ThreadSanitizer.
test-tsan: bootstrap
	cmake -S . -B $(TSAN_DIR) $(CMAKE_COMMON) $(TSAN_TREE)
	cmake --build $(TSAN_DIR) -j$(JOBS) --target ferolune_tests
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
		ctest -j$(JOBS) --no-tests=error --output-on-failure --timeout 900 -R Concurrency

# The libFuzzer targets (tests/fuzz), built in the ASan + UBSan tree, each for
# FUZZ_SECONDS on a copy of its committed seed corpus, JOBS at a time. A crash
# fails the run; the input lands in $(FUZZ_DIR)/artifacts and the log in
# $(FUZZ_DIR)/logs.
FUZZ_TARGETS := state preset_file impulse_response parameter_text
FUZZ_SECONDS ?= 60
test-fuzz: bootstrap
	cmake -S . -B $(FUZZ_DIR) $(CMAKE_COMMON) $(ASAN_TREE)
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target ferolune_fuzz
	bash scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS) $(FUZZ_TARGETS)

demo: build
	@bash scripts/demo.sh $(RELEASE_DIR) "Female Super Spacial"

# Also saved as JSON (with the date and CPU model), which `make docs` plots.
bench: bootstrap $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target ferolune_bench
	$(RELEASE_DIR)/bench/ferolune_bench --benchmark_counters_tabular=true \
		--benchmark_out=$(RELEASE_DIR)/bench/results.json --benchmark_out_format=json

# The output ceiling's cost in the hosted plug-in (LV2 and VST3) against peer
# true-peak limiters hosted in the same process (bench/hosted); repetitions
# interleaved at random, so that a busy moment spreads over every case. Ends
# with the table of figures and ratios (also saved as JSON). HOME is the
# build's, so that bundles installed in ~/.lv2 (make install) stay out of it.
PEER_REPETITIONS ?= 5
bench-peers: bootstrap $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target ferolune_hosted_bench
	HOME=$(abspath $(RELEASE_DIR)/bench/hosted/home) \
		$(RELEASE_DIR)/bench/hosted/ferolune_hosted_bench --benchmark_repetitions=$(PEER_REPETITIONS) \
		--benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
		--benchmark_out=$(RELEASE_DIR)/bench/hosted-results.json --benchmark_out_format=json

# Measures the plug-in and redraws the plots in docs/plots/ (scripts/docs.sh).
docs: bootstrap $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target ferolune-measure ferolune_bench
	@bash scripts/docs.sh $(RELEASE_DIR) docs/plots

install: build
	@bash scripts/install-plugins.sh $(RELEASE_DIR)

clean:
	rm -rf $(BUILD)
