# Set-up, build and tests in one place. `make test` and `make demo` work on a
# fresh Debian machine: they install what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: setup configure build test demo dist bench clean

setup:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null

# The compiler's output goes to a log; it is shown when the build fails.
build: configure
	@echo "Building into $(BUILD)/ (log: $(BUILD)/build.log)"
	@cmake --build $(BUILD) -j $(JOBS) > $(BUILD)/build.log 2>&1 || { cat $(BUILD)/build.log; exit 1; }

test: build
	@bash tools/run-tests.sh $(BUILD)

demo: build
	@bash tools/demo.sh $(BUILD)

bench: build
	@bash tools/run-benchmarks.sh $(BUILD)

dist: build
	@bash tools/dist.sh $(BUILD)

clean:
	rm -rf $(BUILD)
