# The two commands of the README, and a few more. CMake does the building.
# SANITIZE=1: the host's code with ASan and UBSan, in a build folder of its
# own (make test SANITIZE=1).
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
WM_SANITIZE := address,undefined
else
BUILD ?= build
WM_SANITIZE :=
endif
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DWM_SANITIZE=$(WM_SANITIZE)

.PHONY: all build demo dos dos-demo try test bench pictures fuzz fuzz-seeds install clean

all: build

build:
	@scripts/deps.sh build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DWM_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target wminstall wminstall_dos wmrelease

demo:
	@scripts/deps.sh demo
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DWM_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target wminstall wmrelease
	scripts/demo.sh $(BUILD)

# The DOS release of the demo files: build/dos-release/WM3000A3.EXE and its
# stamped WM3000A3.ZIP.
dos:
	@scripts/deps.sh build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DWM_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target dos_release
	@echo "DOS release: $(BUILD)/dos-release/WM3000A3.EXE and WM3000A3.ZIP"

# The DOS release in a DOSBox window (needs a display).
dos-demo: dos
	@scripts/deps.sh dos-demo
	scripts/dos-demo.sh $(BUILD)

# The DOS release on a page for a web browser, build/try, served on
# 127.0.0.1 until Ctrl+C.
try:
	@scripts/deps.sh try $(BUILD)
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DWM_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target try_page
	scripts/try.sh $(BUILD)/try

test:
	@scripts/deps.sh test $(BUILD)
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DWM_BUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench:
	@scripts/deps.sh bench $(BUILD)
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DWM_BUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	bench/run.sh $(BUILD)

# The screen pictures of the README, made afresh from the installer itself.
pictures:
	@scripts/deps.sh test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DWM_BUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target wmscreens
	$(BUILD)/tools/screenshots/wmscreens docs/pictures

# The fuzz targets, built with clang and libFuzzer (ASan, UBSan) in a build
# folder of their own, each run for FUZZ_SECONDS.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/deps.sh fuzz $(FUZZ_BUILD)
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-14 \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DWM_BUILD_TESTS=OFF -DWM_FUZZ=ON -DWM_SANITIZE=address,undefined
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The fuzz targets' seed corpus, made afresh.
fuzz-seeds:
	@scripts/deps.sh test $(BUILD)
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DWM_BUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target wmfuzzseeds
	rm -rf tests/fuzz/corpus
	$(BUILD)/tests/fuzz/wmfuzzseeds tests/fuzz/corpus

# cmake --install of the tool, the installer image and the manual page;
# DESTDIR stages it below a folder (for packaging).
PREFIX ?= /usr/local
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
