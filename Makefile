# The two commands a user types: `make run` and `make test`.
.PHONY: run test build deps bench screenshot clean

deps:
	@./scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	cd examples && ../build/kestrova

# The program's own build first, then the engine again under the sanitizers;
# each tree runs its tests with CTest.
test: build
	cmake --preset sanitize
	cmake --build --preset sanitize
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset sanitize
	ctest --preset tsan
	ctest --preset default

bench: build
	./bench/run-all.sh

screenshot: build
	./scripts/screenshot.sh docs/kestrova.png

clean:
	rm -rf build build-sanitize build-tsan

# The Debian package, made by CPack from the default tree: build/kestrova_<version>_<arch>.deb.
.PHONY: package package-check
package: build
	rm -f build/kestrova_*.deb
	cd build && cpack

# Installs that package on this machine (apt-get, with sudo when not root),
# starts it under a private X server, then removes it again.
package-check: package
	./scripts/check-package.sh build/kestrova_*.deb
