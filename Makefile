# The two everyday commands are `make run` and `make test`; the others are for developers.
#   make run                         build and start the program
#   make test                        build and run every test through CTest
#   make bench                       build and run the benchmarks
#   make fuzz TARGET=name SECONDS=n  run one fuzz target (clang, own build folder)
#   make fuzz TARGETS="a b" SECONDS=n  run several side by side (TARGETS=all: every one)
#   make sanitize                    build and run the tests with ASan and UBSan

JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
BUILD      := build
BENCH_DIR  := build/_bench
FUZZ_DIR   := build/_fuzz
SAN_DIR    := build/_sanitize
# Ninja when installed (scripts/setup installs it); evaluated after setup has run.
CMAKE_GEN   = $(if $(shell command -v ninja 2>/dev/null),-G Ninja,-G "Unix Makefiles")
SECONDS    ?= 60
# The build folder of `make` compiles each target's sources in batches (a clean build in about
# half the time); `make UNITY=OFF ...` compiles them one by one, also in a folder configured
# before. It also uses precompiled headers for the standard library, Qt and GoogleTest
# (`make PCH=OFF ...` goes without them).
UNITY      ?= ON
PCH        ?= ON

.PHONY: all setup configure build run test bench fuzz sanitize clean

all: build

setup:
	@scripts/setup

$(BUILD)/CMakeCache.txt: | setup
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVUVOZE_UNITY=$(UNITY) -DVUVOZE_PRECOMPILED_HEADERS=$(PCH) >/dev/null

configure: setup $(BUILD)/CMakeCache.txt
ifeq ($(origin UNITY),command line)
	@grep -qx 'VUVOZE_UNITY:BOOL=$(UNITY)' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DVUVOZE_UNITY=$(UNITY) >/dev/null
endif
ifeq ($(origin PCH),command line)
	@grep -qx 'VUVOZE_PRECOMPILED_HEADERS:BOOL=$(PCH)' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DVUVOZE_PRECOMPILED_HEADERS=$(PCH) >/dev/null
endif

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program's own output only: the build speaks up only when it fails.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/run-build.log 2>&1 || { cat $(BUILD)/run-build.log; exit 1; }
	@$(BUILD)/src/app/vuvoze $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: setup
	@cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVUVOZE_TESTS=OFF -DVUVOZE_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target vuvoze_benchmarks
	@$(BENCH_DIR)/bench/vuvoze_benchmarks $(BENCH_ARGS)

# Undefined behaviour stops a run (the build has -fno-sanitize-recover=undefined), and an
# input slower than FUZZ_TIMEOUT seconds is reported as a failure. Several targets run side
# by side, each with its log in $(FUZZ_DIR)/<name>.log; the run fails when any of them does.
FUZZ_TIMEOUT ?= 10
FUZZ_LIST    := $(if $(filter all,$(TARGETS)),$(patsubst fuzz/fuzz_%.cpp,%,$(wildcard fuzz/fuzz_*.cpp)),$(strip $(TARGET) $(TARGETS)))

fuzz: setup
	@test -n "$(FUZZ_LIST)" || { echo "usage: make fuzz TARGET=name [SECONDS=n]   or   make fuzz TARGETS=\"a b ...\"|all [SECONDS=n]"; ls fuzz/fuzz_*.cpp 2>/dev/null | sed 's|fuzz/fuzz_||;s|\.cpp||;s|^|  |'; exit 2; }
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVUVOZE_TESTS=OFF -DVUVOZE_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_LIST))
	@if [ $(words $(FUZZ_LIST)) -eq 1 ]; then \
	  mkdir -p $(FUZZ_DIR)/corpus/$(FUZZ_LIST) && \
	  $(FUZZ_DIR)/fuzz/fuzz_$(FUZZ_LIST) -max_total_time=$(SECONDS) -timeout=$(FUZZ_TIMEOUT) \
	    $(FUZZ_DIR)/corpus/$(FUZZ_LIST) fuzz/corpus/$(FUZZ_LIST); \
	else \
	  pids=""; \
	  for t in $(FUZZ_LIST); do \
	    mkdir -p $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/artifacts/$$t; \
	    $(FUZZ_DIR)/fuzz/fuzz_$$t -max_total_time=$(SECONDS) -timeout=$(FUZZ_TIMEOUT) \
	      -artifact_prefix=$(FUZZ_DIR)/artifacts/$$t/ $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t \
	      >$(FUZZ_DIR)/$$t.log 2>&1 & \
	    pids="$$pids $$!:$$t"; \
	    echo "fuzz_$$t: running, log in $(FUZZ_DIR)/$$t.log"; \
	  done; \
	  failed=""; \
	  for p in $$pids; do \
	    if wait $${p%%:*}; then echo "fuzz_$${p#*:}: done, nothing found"; \
	    else echo "fuzz_$${p#*:}: FAILED, see $(FUZZ_DIR)/$${p#*:}.log"; failed="$$failed $${p#*:}"; fi; \
	  done; \
	  test -z "$$failed"; \
	fi

sanitize: setup
	@cmake -S . -B $(SAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVUVOZE_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_DIR) -j $(JOBS)
	@cd $(SAN_DIR) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) --timeout 900

clean:
	@rm -rf $(BUILD)/CMakeCache.txt $(BUILD)/CMakeFiles $(BUILD)/src $(BUILD)/tests $(BUILD)/resources $(BENCH_DIR) $(FUZZ_DIR) $(SAN_DIR)
