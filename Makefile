# The two commands of the README, and a few helpers.
#   make run    install what is missing, build (Release) and start the game
#   make test   install what is missing, build with ASan+UBSan and run every test
BUILD_RELEASE ?= build/release
BUILD_TEST    ?= build/test
BUILD_BENCH   ?= build/bench
JOBS          ?= $(shell nproc)

.PHONY: deps run build test bench contact-sheet clean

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
	cd $(BUILD_TEST) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTR_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	bash scripts/run-bench.sh $(BUILD_BENCH)

contact-sheet: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target contact-sheet

clean:
	rm -rf build
