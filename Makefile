# Two commands do everything on a fresh Debian machine:
#   make run    install dependencies, build, start the program against the simulated
#               radio, with preferences and folders of its own (a real radio: start
#               build/Z6Utility itself)
#   make test   install dependencies, build, run every test headless
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test fuzz clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-program $(BUILD)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Builds the fuzz targets with clang's libFuzzer and runs each briefly (needs clang).
fuzz: deps
	@scripts/fuzz 5

clean:
	rm -rf $(BUILD) build-asan build-fuzz
