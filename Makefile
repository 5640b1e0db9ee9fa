# The two commands of the README, and a few helpers.
#   make run    install what is missing, build (Release) and start the game
#   make test   install what is missing, build with ASan+UBSan and run every test
#   make fuzz   build the fuzz harnesses (clang) and fuzz each for FUZZ_TIME seconds
BUILD_RELEASE ?= build/release
BUILD_TEST    ?= build/test
BUILD_BENCH   ?= build/bench
BUILD_FUZZ    ?= build/fuzz
JOBS          ?= $(shell nproc)
FUZZ_TIME     ?= 60
CI_FUZZ_TIME  ?= 4
SANITIZER_ENV  = ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
                 UBSAN_OPTIONS=print_stacktrace=1

.PHONY: deps run build test bench contact-sheet clean fuzz fuzz-build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target tinselrail

run: build
	$(BUILD_RELEASE)/tinselrail $(ARGS)

test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTR_SANITIZE=ON -DBUILD_TESTING=ON
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-build
	$(SANITIZER_ENV) bash scripts/run-fuzz.sh $(BUILD_FUZZ) $(CI_FUZZ_TIME) $(JOBS)

# The harnesses get a build of their own: clang, coverage-instrumented libraries, no unit tests.
fuzz-build: deps
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DTR_SANITIZE=ON -DTR_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	$(SANITIZER_ENV) bash scripts/run-fuzz.sh $(BUILD_FUZZ) $(FUZZ_TIME) $(JOBS)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTR_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	bash scripts/run-bench.sh $(BUILD_BENCH)

contact-sheet: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target contact-sheet

clean:
	rm -rf build
