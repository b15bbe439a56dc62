# Two commands do everything on a fresh Debian machine:
#   make run    install dependencies, build the program and the simulated radio (no
#               test), start the program against the simulated radio, with preferences
#               and folders of its own (a real radio: start build/Z6Utility itself)
#   make test   install dependencies, build everything, run every test headless
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test fuzz clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what scripts/run-program starts (target z6run): no test suite is built.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target z6run
	@scripts/run-program $(BUILD)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Builds the fuzz targets with clang's libFuzzer and runs each briefly (needs clang).
fuzz: deps
	@scripts/fuzz 5

clean:
	rm -rf $(BUILD) build-asan build-fuzz
