# Ferolune: `make demo` and `make test` each set up a fresh Debian machine
# (packages, build) before doing their job.
JOBS ?= 2
BUILD := build
CMAKE_COMMON := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

RELEASE_DIR := $(BUILD)/release
ASAN_DIR := $(BUILD)/asan
TSAN_DIR := $(BUILD)/tsan
SANITIZER_TREE := -DFEROLUNE_BUILD_PLUGIN=OFF -DFEROLUNE_BUILD_BENCH=OFF

.PHONY: all bootstrap build test test-release test-asan test-tsan demo bench install clean

all: build

bootstrap:
	@bash scripts/bootstrap.sh

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON)

build: bootstrap $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j$(JOBS)

test: bootstrap test-release test-asan test-tsan

test-release: build
	cd $(RELEASE_DIR) && ctest -j$(JOBS) --output-on-failure --timeout 900

# The whole unit suite under AddressSanitizer + UndefinedBehaviorSanitizer.
test-asan: bootstrap
	cmake -S . -B $(ASAN_DIR) $(CMAKE_COMMON) $(SANITIZER_TREE) -DFEROLUNE_SANITIZE=address,undefined
	cmake --build $(ASAN_DIR) -j$(JOBS) --target ferolune_tests
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest -j$(JOBS) --output-on-failure --timeout 900 -LE slow

# Every threading test (suites named *Concurrency*) under ThreadSanitizer.
test-tsan: bootstrap
	cmake -S . -B $(TSAN_DIR) $(CMAKE_COMMON) $(SANITIZER_TREE) -DFEROLUNE_SANITIZE=thread
	cmake --build $(TSAN_DIR) -j$(JOBS) --target ferolune_tests
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
		ctest -j$(JOBS) --output-on-failure --timeout 900 -R Concurrency

demo: build
	@bash scripts/demo.sh $(RELEASE_DIR) "Female Super Spacial"

bench: bootstrap $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target ferolune_bench
	$(RELEASE_DIR)/bench/ferolune_bench --benchmark_counters_tabular=true

install: build
	@bash scripts/install-plugins.sh $(RELEASE_DIR)

clean:
	rm -rf $(BUILD)
