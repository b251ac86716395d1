# The two commands a new user needs: `make run ARGS="--dir ~/Pictures"` and `make test`.
BUILD_DIR := build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DGLIMMERDECK_WERROR=ON
endif

PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
FUZZ_REQUESTS ?= 20000

.PHONY: all build run test bench install package fuzz clean

all: build

define configure_and_build
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
endef

build:
	scripts/setup.sh build
	$(configure_and_build)

run:
	scripts/setup.sh run
	$(configure_and_build)
	$(BUILD_DIR)/glimmerdeck $(ARGS)

test:
	scripts/setup.sh test
	$(configure_and_build)
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel $(JOBS)

bench:
	scripts/setup.sh bench
	$(configure_and_build)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target micro_benchmarks
	$(BUILD_DIR)/bench/micro_benchmarks
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck bench/scan.sh
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck SCAN_TREE_FILES=1000000 GLIMMERDECK_BENCH_DATA=/tmp/glimmerdeck-bench bench/scan.sh
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck bench/session_memory.sh
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck bench/stream.sh
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck bench/renditions.sh
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck node bench/drawer_open.mjs
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck node bench/dialog_scan.mjs
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck node bench/first_picture.mjs
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck python3 bench/slow_clients.py
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck python3 bench/slow_reader.py
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck python3 bench/cross_site_loop.py
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck python3 bench/unread_answers.py
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck GLIMMERDECK_TREE_FILES=1000000 GLIMMERDECK_BENCH_DATA=/tmp/glimmerdeck-bench node bench/dialog_scan.mjs
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck GLIMMERDECK_START_TIMEOUT_MS=300000 node bench/page_scale.mjs
	GLIMMERDECK_BINARY=$(BUILD_DIR)/glimmerdeck node bench/camera_pictures.mjs

install:
	scripts/setup.sh build
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target glimmerdeck
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package in $(BUILD_DIR): the program, its menu entry, icon and manual page.
package:
	scripts/setup.sh package
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target glimmerdeck
	cd $(BUILD_DIR) && cpack --config CPackConfig.cmake

# Each libFuzzer target for FUZZ_SECONDS, then FUZZ_REQUESTS requests of the socket fuzzer.
fuzz:
	scripts/setup.sh fuzz
	fuzz/run.sh --build-dir build-fuzz --seconds $(FUZZ_SECONDS) --requests $(FUZZ_REQUESTS) --jobs $(JOBS)

clean:
	rm -rf $(BUILD_DIR) build-fuzz
