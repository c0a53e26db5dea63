# Thin wrapper around CMake; every target installs what it needs first.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
WINDOWS_DIR := build/windows

.PHONY: all setup build render test bench windows windows-check windows-screenshot clean

all: build

setup:
	@scripts/bootstrap

build: setup
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DKELNA_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

render: build
	$(RELEASE_DIR)/kelna +Iscenes/demo.kln +Odemo.png +FN +W640 +H480 +A

test: setup
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELNA_SANITIZE=ON -DKELNA_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	scripts/check-portable-math
	scripts/check-layers
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

bench: setup
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DKELNA_TESTS=OFF -DKELNA_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

windows:
	@scripts/bootstrap --windows
	scripts/build-libpng-mingw
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

windows-check: windows build
	scripts/windows-check $(WINDOWS_DIR) $(RELEASE_DIR)
	scripts/windows-frontend-check $(WINDOWS_DIR) $(RELEASE_DIR)

# KLENGINE.EXE rendering the demo scene under Xvfb, for the README.
windows-screenshot: windows build
	scripts/windows-frontend-check $(WINDOWS_DIR) $(RELEASE_DIR) --screenshot docs/windows.png

clean:
	rm -rf build
