# Set-up, build and tests in one place. `make test` and `make demo` work on a
# fresh Debian machine: they install what is missing first. `make` alone
# lists the targets.
BUILD ?= build
JOBS  ?= $(shell nproc)
export JOBS
# The library's optimisation, size (what ships) or speed; empty keeps the
# build folder's choice.
OPTIMIZATION ?=
export KX_LIBRARY_OPTIMIZATION = $(OPTIMIZATION)

.PHONY: help setup build test demo dist bench format clean

help:
	@echo "make demo    build fbwfctl.exe and the DLLs it loads, then run a scripted"
	@echo "             write-filter session under Wine (the place to start)"
	@echo "make test    build everything, then run the whole test suite under Wine"
	@echo "make build   build everything into $(BUILD)/ (the library, the stand-ins,"
	@echo "             fbwfctl.exe, the tests and the benchmarks)"
	@echo "make bench   build, then run the benchmarks, which print figures"
	@echo "make dist    build, then pack dist/kxfbwfapi-<version>.zip for users"
	@echo "make format  lay out the C and C++ sources as .clang-format says"
	@echo "make setup   install the cross compiler, Wine and the rest (as root)"
	@echo "make clean   remove $(BUILD)/"
	@echo "Options: BUILD=<folder> (default build), JOBS=<n> (default: all cores),"
	@echo "         OPTIMIZATION=size|speed (the library's; default size)."

setup:
	@bash tools/setup.sh

# The steps pass by on one line; the output goes to a log, shown on failure.
build: setup
	@bash tools/build.sh $(BUILD)

test: build
	@bash tools/run-tests.sh $(BUILD)

# The demo needs the tool and the three DLLs it loads, not the test programs.
demo: setup
	@bash tools/build.sh $(BUILD) fbwfctl
	@bash tools/demo.sh $(BUILD)

bench: build
	@bash tools/run-benchmarks.sh $(BUILD)

# The package holds the library, the tool and the stand-ins; no test program.
dist: setup
	@bash tools/build.sh $(BUILD) fbwfctl
	@bash tools/dist.sh $(BUILD)

# Tables keep their hand-made columns between clang-format off and on.
format:
	@git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
