# The two commands of the README, and the pieces they are made of.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
GAME ?= data
PREFIX ?= /usr/local
# The Lua that runs game scripts: luajit (LuaJIT 2.1) or puc (PUC Lua 5.1).
LUA ?= luajit

ASAN_TESTS ?=
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= png wav ogg obj font json pickle state devlink http archive recording

.PHONY: deps build run test test-puc test-luajit bench asan fuzz install deb clean

deps:
	bash tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVEL_LUA=$(LUA)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/karvel $(GAME)

test: build
	tools/with-xvfb.sh tools/with-temp-home.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The same tests on a PUC Lua 5.1 build of its own.
test-puc:
	$(MAKE) test BUILD_DIR=build-puc LUA=puc

# The default build is LuaJIT; this name is kept for scripts that use it.
test-luajit: test

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	tools/with-xvfb.sh tools/with-temp-home.sh tools/run-benchmarks.sh $(BUILD_DIR)

# ASAN_TESTS narrows the run (ctest arguments), e.g. ASAN_TESTS='-E ^e2e\.'.
asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKARVEL_ASAN=ON -DKARVEL_LUA=puc
	cmake --build build-asan -j $(JOBS)
	# Mesa and X hold a few hundred bytes to the end of the process; memory
	# errors are what this run looks for.
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 tools/with-xvfb.sh tools/with-temp-home.sh \
		ctest --test-dir build-asan --output-on-failure -j $(JOBS) $(ASAN_TESTS)

# Installs what `make build` built; run as root for the default prefix, so
# it builds nothing itself (root-owned files would land in the build dir).
install:
	@test -x $(BUILD_DIR)/karvel || { echo "make install: run make build first" >&2; exit 1; }
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# build/karvel_<version>_<arch>.deb: the programs, the docs and the examples,
# with the packages they need declared (apt install ./build/karvel_*.deb).
deb: build
	cd $(BUILD_DIR) && cpack -G DEB

# Each target for FUZZ_SECONDS, clang with ASan and UBSan, then seeded
# script-API fuzz games on the sanitizer build of karvel for FUZZ_SECONDS;
# findings go to build-fuzz/findings/<target>/ and build-fuzz/findings/api/.
fuzz:
	bash tools/install-deps.sh --fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVEL_FUZZ=ON -DKARVEL_LUA=puc \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j $(JOBS) --target karvel $(addprefix fuzz_,$(FUZZ_TARGETS))
	status=0; tools/run-fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS) || status=1; \
	tools/with-xvfb.sh python3 fuzz/api_fuzz.py --karvel build-fuzz/karvel --seconds $(FUZZ_SECONDS) \
		--findings build-fuzz/findings/api || status=1; exit $$status

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz build-puc build-luajit
