# Convenience front end over CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# More options for CMake in $(BUILD), e.g.
# CMAKE_ARGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE; they stay in its cache.
CMAKE_ARGS ?=
configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(1) $(CMAKE_ARGS) >/dev/null
# Written by CMake when the tests were asked for and GoogleTest is missing.
TESTS_MISSING = $(BUILD)/tests-unavailable.txt
# The SNES core of the emulator tests (they are skipped without it); one line
# with the reason when it cannot be had.
FETCH_CORE = tests/emulator/fetch-core.sh || true

# AddressSanitizer and UndefinedBehaviorSanitizer build of the assembler and
# its tests; any report fails the test that caused it.
SANITIZE_BUILD ?= $(BUILD)-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
               LSAN_OPTIONS=suppressions=$(abspath fuzz/lsan.supp) \
               UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# libFuzzer run: make fuzz FUZZ_SECONDS=600 FUZZ_JOBS=15. FUZZ_TARGET picks the
# target: fuzz_assembler (whole runs in a scratch folder) or fuzz_statements
# (statements of passes 1 and 2 in memory, faster).
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_TARGET ?= fuzz_assembler
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= $(JOBS)
FUZZ_MAX_LEN ?= 20000
FUZZ_EXE = $(FUZZ_BUILD)/$(FUZZ_TARGET)
FUZZ_FLAGS = -dict=fuzz/quorbel.dict -max_len=$(FUZZ_MAX_LEN) -timeout=30 -rss_limit_mb=4096 \
             -artifact_prefix=$(abspath $(FUZZ_BUILD))/artifacts/

.PHONY: all build assembler demo test install package clean sanitize fuzz-build fuzz fuzz-regressions bench format format-check
.PHONY: release-pgo

all: build

# Everything: the assembler, and the tests when GoogleTest is there.
build:
	$(call configure,-DQUORBEL_TESTS=ON)
	cmake --build $(BUILD) -j $(JOBS)

# The assembler alone; a new build folder is set up without the tests.
assembler:
	$(call configure,$(if $(wildcard $(BUILD)/CMakeCache.txt),,-DQUORBEL_TESTS=OFF))
	cmake --build $(BUILD) -j $(JOBS) --target quorbel

demo: assembler
	$(BUILD)/quorbel examples/hello.asm

test:
	@$(call configure,-DQUORBEL_TESTS=ON)
	@if [ -f $(TESTS_MISSING) ]; then cat $(TESTS_MISSING); exit 1; fi
	@$(FETCH_CORE)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: assembler
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package and a tarball in $(BUILD).
package: assembler
	cd $(BUILD) && cpack

sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" >/dev/null
	@if [ -f $(SANITIZE_BUILD)/tests-unavailable.txt ]; then cat $(SANITIZE_BUILD)/tests-unavailable.txt; exit 1; fi
	@$(FETCH_CORE)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

fuzz-build:
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/make_seeds.sh $(FUZZ_BUILD)/seeds
	mkdir -p $(FUZZ_BUILD)/tmp $(FUZZ_BUILD)/corpus-fuzz_assembler $(FUZZ_BUILD)/corpus-fuzz_statements $(FUZZ_BUILD)/artifacts

# Replays every input that once found a fault, and the seeds, through both targets.
fuzz-regressions: fuzz-build
	for target in fuzz_assembler fuzz_statements; do \
	  $(FUZZ_BUILD)/$$target $(FUZZ_FLAGS) -runs=1 $(wildcard fuzz/regressions/*) $(FUZZ_BUILD)/seeds/* || exit 1; \
	done

# Fuzzes for FUZZ_SECONDS with FUZZ_JOBS processes sharing one corpus; a
# crash, hang, sanitizer report or leak stops the run with its input saved in
# $(FUZZ_BUILD)/artifacts. libFuzzer's own files go to $(FUZZ_BUILD)/tmp; the
# whole-run target writes its scratch files to /dev/shm (QUORBEL_FUZZ_SCRATCH
# chooses another folder).
fuzz: fuzz-regressions
	TMPDIR=$(abspath $(FUZZ_BUILD))/tmp $(FUZZ_EXE) $(FUZZ_FLAGS) -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_SECONDS) \
	  $(FUZZ_BUILD)/corpus-$(FUZZ_TARGET) $(FUZZ_BUILD)/seeds fuzz/regressions

# Profile-guided build of the assembler, as $(PGO_BUILD)/quorbel: an
# instrumented build in $(PGO_BUILD)/instrumented assembles the benchmark
# program of PGO_LINES lines (bench/gen.py), once plainly and once with the
# listing and label file (-l$$), and the macro program of as many lines
# (bench/macrogen.py), and the assembler is then built again with that
# profile. Not part of the tests; time it with bench/run --pgo.
PGO_BUILD ?= $(BUILD)-pgo
PGO_LINES ?= 100000
pgo_configure = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release -DQUORBEL_TESTS=OFF -DQUORBEL_FAULT_INJECTION=OFF \
  -DQUORBEL_PGO=$(2) -DQUORBEL_PGO_DIR=$(abspath $(PGO_BUILD))/profile $(CMAKE_ARGS) >/dev/null
# Trained in one process: workers end without writing their profile, so
# pass 2 in chunks would leave most of it out.
PGO_TRAIN = cd $(PGO_BUILD)/training && QUORBEL_CHUNK_LINES=2147483647 ../instrumented/quorbel

release-pgo:
	$(call pgo_configure,$(PGO_BUILD)/instrumented,generate)
	cmake --build $(PGO_BUILD)/instrumented -j $(JOBS) --target quorbel
	rm -rf $(PGO_BUILD)/profile $(PGO_BUILD)/training
	python3 bench/gen.py $(PGO_LINES) $(PGO_BUILD)/training
	$(PGO_TRAIN) b$(PGO_LINES).asm >/dev/null
	$(PGO_TRAIN) -l$$ b$(PGO_LINES).asm >/dev/null
	python3 bench/macrogen.py $(PGO_LINES) $(PGO_BUILD)/training >/dev/null
	$(PGO_TRAIN) --define=PAL --define=DEBUG=0 --define=LEVELS=3 m$(PGO_LINES).asm >/dev/null
	$(call pgo_configure,$(PGO_BUILD),use)
	cmake --build $(PGO_BUILD) -j $(JOBS) --target quorbel --clean-first

# The benchmark against 64tass (Debian packages 64tass, hyperfine and time).
bench:
	bench/run

# One format for the whole tree (.clang-format): sources, tests, fuzz targets,
# benchmarks; files not yet added to git are included.
FORMATTED = $(shell git ls-files --cached --others --exclude-standard '*.cpp' '*.h' 2>/dev/null)

format:
	clang-format -i $(FORMATTED)

format-check:
	@clang-format --dry-run --Werror $(FORMATTED)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(PGO_BUILD)
