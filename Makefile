# The two commands of the README: `make run` opens the program, `make test` runs every test.
# Both install what is missing, configure and build first.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
CMAKE_FLAGS ?=
# The page and its tests in Node and Chromium come with the main build, not with the others
# (sanitizers, portable builds), which would only build the same WebAssembly again.
WEB ?= $(if $(filter build,$(BUILD_DIR)),ON,OFF)
# The main build runs every suite: the Python module and MPI are asked for by name, so that a
# folder configured before their packages were installed stops at configure and does not go on
# without their tests.
MAIN_OPTIONS = $(if $(filter build,$(BUILD_DIR)),-DZANTREL_BUILD_PYTHON=ON -DZANTREL_WITH_MPI=ON \
  -DZANTREL_DOCS=ON)
SITE_PORT ?= 8000
# Tests run side by side, one per core, as the portable check runs them.
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run screenshot docs bench portable-check windows-check \
  library-check fuzz web serve web-bench package clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZANTREL_WEB=$(WEB) \
	  $(MAIN_OPTIONS) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR)

# The main build's suite ends with zantrel-cli.exe under wine against this build's zantrel-cli
# (a cross build of its own in build-windows-check/); the other builds test the same sources again.
WINDOWS_CHECK = $(if $(filter build,$(BUILD_DIR)),NATIVE=$(CURDIR)/$(BUILD_DIR)/cli/zantrel-cli \
  JOBS=$(JOBS) bash scripts/windows-check.sh)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(WINDOWS_CHECK)

run: build
	./$(BUILD_DIR)/ui/zantrel

# The window after one run, drawn on a virtual display: docs/screenshot.png.
screenshot: build
	mkdir -p docs
	xvfb-run -a -s "-screen 0 1024x768x24" ./$(BUILD_DIR)/ui/zantrel-screenshot docs/screenshot.png

# The documentation site in build/docs/html, from docs/ and the programs just built, which it runs
# for every example and asks for the reference.
docs: build
	bash scripts/docs-build.sh $(BUILD_DIR)

bench: build
	./$(BUILD_DIR)/bench/zantrel-bench

# The Debian package of the window, zantrel-cli, their plugins, pages and completions, made by
# CPack from this build: $(BUILD_DIR)/packages/zantrel_VERSION-1_amd64.deb.
package: build
	cmake --build $(BUILD_DIR) --target package

# The same runs with the integer extended arithmetic, with a 64-bit long double and on 64-bit
# ARM under qemu as with the x87's; installs the cross compiler and qemu when missing.
portable-check:
	bash scripts/portable-check.sh

# zantrel-cli.exe and the studies library for 64-bit Windows (mingw-w64, the x87's long double)
# under wine, byte for byte against this build's zantrel-cli; installs mingw-w64 and wine when
# missing. `make test` runs it last.
windows-check:
	bash scripts/windows-check.sh

# The studies library and the example in a build without Qt, MPI and Python; the library's sources free
# of what only a front end may do (printing, the terminal, signals, exiting, the system seed).
library-check: deps
	! grep -rnE 'std::(cout|cerr|cin|exit)|isatty|signal\(|sigaction|getrandom|<iostream>' \
	  --include='*.hpp' --include='*.cpp' studies
	cmake -S . -B build-library -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTREL_BUILD_UI=OFF \
	  -DZANTREL_WITH_MPI=OFF -DZANTREL_BUILD_PYTHON=OFF -DZANTREL_BUILD_TESTS=OFF \
	  -DZANTREL_BUILD_BENCH=OFF
	cmake --build build-library --target zantrel-sweep-example
	./build-library/examples/zantrel-sweep-example > /dev/null

# The readers of outside input under libFuzzer and the sanitizers, FUZZ_SECONDS (60) each.
fuzz:
	bash scripts/fuzz.sh

# The page as static files in build-web/site/, and a server for it on 127.0.0.1.
web: deps
	bash scripts/web-build.sh

serve: web
	node web/tools/static_server.js build-web/site "$(SITE_PORT)"

# The page's runs in headless Chromium against the native runner, its ready time, the .wasm size.
web-bench: build
	NODE_PATH=$(BUILD_DIR)/web-tools/node_modules node bench/web_bench.js $(BUILD_DIR)/web/site \
	  $(BUILD_DIR)/cli/zantrel-cli

clean:
	rm -rf $(BUILD_DIR)
