# The two commands a user types: `make run` and `make test`.
.PHONY: run test build deps deps-test deps-bench bench screenshot clean

# `make run` asks apt only for what building and running need; the tests and
# the benchmarks add their own tools. None of them ever removes a package.
deps:
	@./scripts/install-deps.sh run
deps-test:
	@./scripts/install-deps.sh test
deps-bench:
	@./scripts/install-deps.sh bench

# Only the program and its two companions: the tests' targets are configured
# only where their frameworks are installed, and even then not built here.
build: deps
	cmake --preset default
	cmake --build --preset default --target kestrova kestrova-midiinfo kestrova-render

run: build
	cd examples && ../build/kestrova

# The program's own build first, then the engine again under the sanitizers;
# each tree runs its tests with CTest, the program's own last. CI sets
# PRESETS=ci- so that there every warning fails the build; TREES=default
# builds and tests the program's own tree alone. The sanitizers' trees run
# their cases side by side, one a core, but those held to a time limit alone;
# the program's own tree, mostly real windows and sound servers, one at a time.
PRESETS ?=
TREES ?= default sanitize tsan
test: deps-test
	@for tree in $(TREES); do \
	    cmake --preset $(PRESETS)$$tree -DBUILD_TESTING=ON && \
	    cmake --build --preset $(PRESETS)$$tree || exit 1; \
	done
	@for tree in $(filter-out default,$(TREES)) $(filter default,$(TREES)); do \
	    jobs=$$(nproc); [ $$tree != default ] || jobs=1; \
	    ctest --preset $(PRESETS)$$tree --parallel $$jobs || exit 1; \
	done

# Every benchmark from a release tree of its own, build-release/, each beside its
# baseline; writes docs/benchmarks.md. It installs the players it compares against.
bench:
	./bench/run-all.sh

# 2,000 cycles of click, PLAY, volume and STOP on the real music system, rendering
# offline: in the program's tree for its memory, then under ASan and LSan.
.PHONY: soak
soak: build
	build/tests/window_soak 2000
	cmake --preset sanitize
	cmake --build --preset sanitize --target window_soak
	build-sanitize/tests/window_soak 2000

screenshot: build
	./scripts/screenshot.sh docs/kestrova.png

clean:
	rm -rf build build-sanitize build-tsan build-release

# The Debian package, made by CPack from the default tree: build/kestrova_<version>_<arch>.deb.
.PHONY: package package-check
package:
	@./scripts/install-deps.sh package
	cmake --preset default
	cmake --build --preset default
	rm -f build/kestrova_*.deb
	cd build && cpack

# Installs that package in a fresh minimal system of this machine's Debian
# release, starts it there under a private X server, then removes it again.
package-check: package
	./scripts/check-package.sh build/kestrova_*.deb
