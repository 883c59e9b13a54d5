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

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	cd examples && ../build/kestrova

# The program's own build first, then the engine again under the sanitizers;
# each tree runs its tests with CTest.
test: deps-test build
	cmake --preset sanitize
	cmake --build --preset sanitize
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset sanitize
	ctest --preset tsan
	ctest --preset default

bench: deps-bench build
	./bench/run-all.sh

screenshot: build
	./scripts/screenshot.sh docs/kestrova.png

clean:
	rm -rf build build-sanitize build-tsan
