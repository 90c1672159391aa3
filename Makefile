# Set-up, build and test in two commands: `make run` and `make test`.
# Everything the build needs comes from Debian's packages.

PACKAGES := cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev \
            libopencv-dev qt6-base-dev libtinyxml2-dev libgoogle-glog-dev libsane-dev libsane1 sane-utils \
            xvfb xauth fonts-ipafont-gothic imagemagick libpixman-1-dev libmypaint-dev \
            qt6-translations-l10n libx11-dev nodejs

JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
TSAN      ?= build-tsan
FUZZ      ?= build-fuzz
RUN_DIR   := $(BUILD)/run
CMAKE_GEN := -G Ninja

.PHONY: all deps configure build run test sanitize tsan bench fuzz fuzz-seeds fuzz-soak history-soak clean

all: build

# Installs what is missing; as a non-root user prints the apt-get line and stops.
# npm (the Photoshop interop tests install ag-psd with it) comes with some
# builds of nodejs and is a package of its own in Debian's.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	command -v npm >/dev/null 2>&1 || missing="$$missing npm"; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing || exit 1; \
	  else \
	    echo "Missing packages. Run as root:"; \
	    echo "  apt-get install -y --no-install-recommends$$missing"; exit 1; \
	  fi; \
	fi

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(RUN_DIR)/pravelo ]; then \
	  cd $(RUN_DIR) && ./pravelo; \
	else \
	  echo "The start directory is ready in $(RUN_DIR) (engine library and plug-ins);"; \
	  echo "the Qt program is not built yet, so there is nothing to start."; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Under the sanitizer an allocation larger than memory gets null, as it does
# without it, so that the tests of running out of memory run there too.
sanitize: deps
	cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCX_SANITIZE=ON -DCX_WERROR=OFF -DCX_BUILD_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN) $(CMAKE_GEN) -DCX_TSAN=ON -DCX_WERROR=OFF -DCX_BUILD_BENCH=OFF
	cmake --build $(TSAN) -j $(JOBS) --target cx_tsan_tests
	cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -L tsan

# Many more randomized history sequences than make test runs.
history-soak: build
	cmake --build $(BUILD) --target history_soak

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) $(CMAKE_GEN) -DCX_WERROR=OFF -DCX_BUILD_BENCH=OFF -DCX_BUILD_GUI=OFF
	cmake --build $(FUZZ) -j $(JOBS)

# Writes the document readers' seeds of painters' files (fuzz/seeds/) again
# into fuzz/corpus/, through the program's own writers.
fuzz-seeds: fuzz
	$(FUZZ)/fuzz/make_fuzz_seeds fuzz/corpus

# Every fuzz target to FUZZ_RUNS executions (10 million by default), several
# at a time; a found fault fails the target and leaves its input in $(FUZZ)/soak/.
FUZZ_RUNS ?= 10000000
fuzz-soak: fuzz
	fuzz/soak.sh $(FUZZ) $(FUZZ_RUNS) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(FUZZ)
