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
