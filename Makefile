# The two commands: `make run` and `make test`. Both install what is missing,
# then build Release into build/. `make bench` measures.
BUILD_DIR := build
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test test-user-limits build deps samples bench windows test-windows test-wayland test-sanitize test-tsan fuzz test-interop \
  install uninstall test-install package-windows deb test-deb test-fresh

# The packages that `build` installs first: the build's and the tests', or,
# for what only builds and starts the programs, the build's alone.
DEPS_SET :=
run samples install: DEPS_SET := --build

deps:
	@scripts/install-deps.sh $(DEPS_SET)

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

# A newcomer's first Load shows something; a folder that exists is left alone.
samples: build
	@[ -d $(BUILD_DIR)/genew ] || $(BUILD_DIR)/make-samples $(BUILD_DIR)/genew

run: samples
	$(BUILD_DIR)/palette-viewer

# A build without GoogleTest has no tests: that is a failure here, not a pass.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# palette-extract's tests as an ordinary login runs the program: under
# ulimit -n 1024, and as nobody through setpriv when run as root, on a copy
# of what they need.
test-user-limits: build
	scripts/test-user-limits.sh $(BUILD_DIR)

# The install: the viewer in PREFIX/lib/palette-viewer beside its genew
# folder, a link to it and palette-extract in PREFIX/bin, the desktop entry,
# icons, manual pages, completion and the manifest that `make uninstall`
# reads. A place that is not the user's to write, such as /usr/local, is
# written through sudo; DESTDIR, when given, is that place. The build stays
# the user's. `make uninstall` takes back the install, the genew folder and
# every folder that was there before it aside.
PREFIX ?= $(HOME)/.local
INSTALL_PREFIX = $(abspath $(PREFIX))
INSTALL_ROOT = $(if $(DESTDIR),$(abspath $(DESTDIR)))$(INSTALL_PREFIX)
AS_OWNER = $(shell p='$(INSTALL_ROOT)'; while [ ! -e "$$p" ]; do p=$$(dirname "$$p"); done; \
  [ -w "$$p" ] || echo sudo)

# cmake --install writes its list into the build folder as whoever runs it:
# it is given back to the user who ran make. sudo drops DESTDIR from the
# environment, so it is passed on the command line.
install: build
	$(AS_OWNER) sh -c 'DESTDIR="$$3" cmake --install "$$0" --prefix "$$1" && chown "$$2" "$$0/install_manifest.txt"' \
	  $(BUILD_DIR) $(INSTALL_PREFIX) $$(id -u):$$(id -g) $(if $(DESTDIR),$(abspath $(DESTDIR)))
	@[ -n "$(DESTDIR)" ] || case ":$$PATH:" in *":$(INSTALL_PREFIX)/bin:"*) ;; \
	  *) echo "$(INSTALL_PREFIX)/bin is not on this shell's PATH yet: $(if $(filter $(HOME)/.local,$(INSTALL_PREFIX)),a new login adds it$(comma) or )run export PATH=\"$(INSTALL_PREFIX)/bin:\$$PATH\"";; esac

comma := ,

uninstall:
	$(AS_OWNER) env DESTDIR=$(if $(DESTDIR),$(abspath $(DESTDIR))) cmake -DMANIFEST=$(abspath $(BUILD_DIR))/install_manifest.txt \
	  -DPREFIX=$(INSTALL_PREFIX) -P cmake/Uninstall.cmake

INSTALL_TEST_PACKAGES := desktop-file-utils appstream man-db groff-base bash-completion zip unzip

# Installs into a temporary prefix and checks what a desktop, man, bash and
# the window see there, then the uninstall, then the Windows zip under Wine.
test-install:
	@scripts/install-deps.sh $(INSTALL_TEST_PACKAGES)
	@scripts/install-deps.sh --windows-run zip unzip
	$(MAKE) build package-windows
	scripts/test-install.sh $(BUILD_DIR) $(WINDOWS_BUILD_DIR)

# The Debian package, built by dpkg-buildpackage in a copy of the tree:
# build-deb/palette-viewer_VERSION-REVISION_ARCH.deb, as debian/changelog
# names it, and its -dbgsym package. Only the Debian build set is installed:
# build-essential, debhelper, dpkg-dev and debian/control's Build-Depends.
DEB_DIR := build-deb

deb:
	@scripts/install-deps.sh --deb
	scripts/make-deb.sh $(DEB_DIR) $(JOBS)

# The README's commands on a fresh Debian 12 minbase, as a newcomer runs
# them (scripts/test-fresh.sh): `make deb` first thing with git and make
# alone, and `make install`, GIO's listing and `make uninstall` as a user
# without sudo. Needs root. The debootstrapped base and the downloaded
# packages are kept in FRESH_CACHE_DIR; the chroots, in FRESH_DIR, are removed.
FRESH_DIR := build-fresh
FRESH_CACHE_DIR := /var/cache/palette-viewer-fresh

test-fresh:
	@scripts/install-deps.sh --build debootstrap git
	scripts/test-fresh.sh $(FRESH_DIR) $(FRESH_CACHE_DIR)

# Builds the package, runs lintian on it, installs it (with apt-get as root,
# unpacked into a temporary root otherwise), starts the installed viewer in
# Xvfb, removes the package and checks that nothing of it is left; then that
# every artefact carries the one version.
test-deb:
	@scripts/install-deps.sh lintian appstream binutils python3 man-db groff-base piuparts
	$(MAKE) deb package-windows
	scripts/test-deb.sh $(DEB_DIR) $(WINDOWS_BUILD_DIR)

# palette-extract against the programs its files meet: pictures that Pillow
# and ImageMagick write are read here equal to Pillow's getpalette(), PNG
# swatch images are opened by Pillow, .ase, .aco and .gpl palettes are loaded
# by Krita 5.1 through kritarunner, and the palettes written here are loaded
# by GIMP 2.10, every entry compared: GIMP palettes in batch mode, JASC, ACT,
# .aco and RIFF through GIMP's Import Palette dialog on an Xvfb display of
# its own. Then the --compare --html page in headless Chromium, its
# screenshots at device scales 1 and 2 checked pixel by pixel.
test-interop: build
	@scripts/install-deps.sh gimp python3-pil imagemagick krita python3-pyqt5 chromium
	scripts/test-interop.py $(BUILD_DIR)
	palette_extract/tests/html_report_browser_test.py $(BUILD_DIR)/palette-extract

# Google Benchmark, Pillow, valgrind (for profiling a case) and the XTEST
# headers (for timing the walk in a real window) are needed only here, and
# Wine with the Windows build, for the walk of palette-viewer.exe against a
# plain Win32 program. The programs alone are built, then bench/compare runs
# palette-bench and the tools it is set against on one set of generated
# inputs and prints the table of ratios.
bench:
	@scripts/install-deps.sh libbenchmark-dev python3-pil valgrind libxtst-dev
	@scripts/install-deps.sh --windows-run
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DPALETTE_VIEWER_BENCH=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target bench-programs
	$(MAKE) windows
	bench/compare $(BUILD_DIR) $(WINDOWS_BUILD_DIR)

# The native 32-bit Windows build, cross-compiled with MinGW-w64 and linked
# statically: build-win32/palette-viewer.exe needs no DLL beside it.
WINDOWS_BUILD_DIR := build-win32

windows:
	@scripts/install-deps.sh --windows
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DPALETTE_VIEWER_WITH_QT=OFF -DPALETTE_VIEWER_WITH_WIN32=ON
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

# The zip that Windows users get: both programs, stripped, a genew folder
# with the samples, the licence, the third-party notices and a short text on
# use. It runs from wherever it is unpacked. Beside it, the installer (NSIS)
# of the same files, per user and without administrator rights. Two builds
# of one commit are the same bytes. The samples come from a small native
# build of make-samples.
TOOLS_BUILD_DIR := build-tools

package-windows: windows
	@scripts/install-deps.sh --windows g++ zip nsis
	cmake -S . -B $(TOOLS_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DPALETTE_VIEWER_WITH_QT=OFF \
	  -DPALETTE_VIEWER_TESTS=OFF -DPALETTE_VIEWER_BENCH=OFF
	cmake --build $(TOOLS_BUILD_DIR) -j $(JOBS) --target make-samples
	scripts/package-windows.sh $(WINDOWS_BUILD_DIR) $(TOOLS_BUILD_DIR)/make-samples

# The window in weston, a real Wayland compositor, at scales 1 and 2.
test-wayland:
	@scripts/install-deps.sh weston
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure -R '^RealWindow\.Wayland'

# The Windows build's tests under Wine, then its real window in Xvfb: Load,
# Save Palette through the system's save dialog, the screenshot and the file;
# then the installer: install, the installed viewer, "Open with", uninstall.
test-windows:
	@scripts/install-deps.sh --windows-run
	$(MAKE) package-windows
	scripts/test-windows.sh $(WINDOWS_BUILD_DIR) $(TOOLS_BUILD_DIR)/make-samples

# The suite, the Qt backend on the offscreen platform included, built by
# clang with AddressSanitizer and UndefinedBehaviorSanitizer; the first
# report of either fails the test. The real-window tests stay out: on X,
# libxkbcommon-x11 reads past the end of a reply, which ASan reports before
# any of our code runs.
SANITIZE_DIR := build-sanitize
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
CLANG_PACKAGES := clang-14 libclang-rt-14-dev

test-sanitize:
	@scripts/install-deps.sh $(CLANG_PACKAGES)
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DPALETTE_VIEWER_BENCH=OFF "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)"
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -E '^RealWindow\.'

# palette-extract's tests, OrderedWork's threads (-j on Windows) among them,
# under ThreadSanitizer in a build of its own (TSan and ASan do not go
# together). Qt stays out: the command links no toolkit.
TSAN_DIR := build-tsan

test-tsan:
	@scripts/install-deps.sh $(CLANG_PACKAGES)
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DPALETTE_VIEWER_BENCH=OFF -DPALETTE_VIEWER_WITH_QT=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer"
	cmake --build $(TSAN_DIR) -j $(JOBS) --target palette_extract_tests palette-extract
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(TSAN_DIR)/palette_extract/palette_extract_tests

# libFuzzer on each reader (bitmap, icon, metafile, and palette-extract's
# palette inputs), side by side, for FUZZ_SECONDS each with FUZZ_WORKERS
# processes each. Findings are kept in build-fuzz/findings/.
FUZZ_DIR := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 2

fuzz:
	@scripts/install-deps.sh $(CLANG_PACKAGES) libfuzzer-14-dev
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DPALETTE_VIEWER_WITH_QT=OFF -DPALETTE_VIEWER_TESTS=OFF -DPALETTE_VIEWER_FUZZ=ON \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS) -fsanitize=fuzzer-no-link"
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_WORKERS)


# The house rules, each checked by .ci/run. The formatting of every tracked C
# and C++ file against .clang-format, by the clang-format of Debian 12.
.PHONY: check-format check-warnings lint
CLANG_FORMAT := clang-format-14

check-format:
	@scripts/install-deps.sh clang-format-14 git
	git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 $(CLANG_FORMAT) --dry-run -Werror

# Everything, the benchmarks and the fuzz targets too, built with warnings as
# errors by g++, by clang and by MinGW-w64, each in a folder of its own. The
# compile databases of the last two are what `make lint` reads.
WERROR_PACKAGES := $(CLANG_PACKAGES) libfuzzer-14-dev libbenchmark-dev libxtst-dev
WERROR_GCC_DIR := build-werror-gcc
WERROR_CLANG_DIR := build-werror-clang
WERROR_WINDOWS_DIR := build-werror-win32
WERROR_CONFIGURE := -DCMAKE_BUILD_TYPE=Release -DPALETTE_VIEWER_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
CONFIGURE_WERROR_CLANG := cmake -S . -B $(WERROR_CLANG_DIR) $(WERROR_CONFIGURE) -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DPALETTE_VIEWER_FUZZ=ON
CONFIGURE_WERROR_WINDOWS := cmake -S . -B $(WERROR_WINDOWS_DIR) $(WERROR_CONFIGURE) \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DPALETTE_VIEWER_WITH_QT=OFF -DPALETTE_VIEWER_WITH_WIN32=ON

check-warnings:
	@scripts/install-deps.sh $(WERROR_PACKAGES)
	@scripts/install-deps.sh --windows
	cmake -S . -B $(WERROR_GCC_DIR) $(WERROR_CONFIGURE) -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
	cmake --build $(WERROR_GCC_DIR) -j $(JOBS)
	$(CONFIGURE_WERROR_CLANG)
	cmake --build $(WERROR_CLANG_DIR) -j $(JOBS)
	$(CONFIGURE_WERROR_WINDOWS)
	cmake --build $(WERROR_WINDOWS_DIR) -j $(JOBS)

# clang-tidy with the checks of .clang-tidy over every source, with the flags
# of the clang build, or of the Windows build for what only it compiles. It
# needs the two builds configured, not built.
lint:
	@scripts/install-deps.sh $(WERROR_PACKAGES) clang-tidy-14 python3 git
	@scripts/install-deps.sh --windows
	$(CONFIGURE_WERROR_CLANG)
	$(CONFIGURE_WERROR_WINDOWS)
	scripts/lint.sh $(WERROR_CLANG_DIR) $(WERROR_WINDOWS_DIR) $(JOBS)
