# The two everyday commands are `make run` and `make test`; the others are for developers.
#   make run                         build and start the program
#   make test                        build and run every test through CTest
#   make bench                       build and run the benchmarks
#   make fuzz TARGET=name SECONDS=n  run one fuzz target (clang, own build folder)
#   make sanitize                    build and run the tests with ASan and UBSan

JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
BUILD      := build
BENCH_DIR  := build/_bench
FUZZ_DIR   := build/_fuzz
SAN_DIR    := build/_sanitize
CMAKE_GEN  := -G "Unix Makefiles"
SECONDS    ?= 60

.PHONY: all setup configure build run test bench fuzz sanitize clean

all: build

setup:
	@scripts/setup

$(BUILD)/CMakeCache.txt: | setup
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

configure: setup $(BUILD)/CMakeCache.txt

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/src/app/vuvoze $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: setup
	@cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVUVOZE_TESTS=OFF -DVUVOZE_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target vuvoze_benchmarks
	@$(BENCH_DIR)/bench/vuvoze_benchmarks $(BENCH_ARGS)

fuzz: setup
	@test -n "$(TARGET)" || { echo "usage: make fuzz TARGET=name [SECONDS=n]"; ls fuzz/*.cpp 2>/dev/null | sed 's|fuzz/fuzz_||;s|\.cpp||;s|^|  |'; exit 2; }
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVUVOZE_TESTS=OFF -DVUVOZE_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_$(TARGET)
	@mkdir -p $(FUZZ_DIR)/corpus/$(TARGET)
	@$(FUZZ_DIR)/fuzz/fuzz_$(TARGET) -max_total_time=$(SECONDS) $(FUZZ_DIR)/corpus/$(TARGET) fuzz/corpus/$(TARGET)

sanitize: setup
	@cmake -S . -B $(SAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVUVOZE_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_DIR) -j $(JOBS)
	@cd $(SAN_DIR) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) --timeout 900

clean:
	@rm -rf $(BUILD)/CMakeCache.txt $(BUILD)/CMakeFiles $(BUILD)/src $(BUILD)/tests $(BUILD)/resources $(BENCH_DIR) $(FUZZ_DIR) $(SAN_DIR)
