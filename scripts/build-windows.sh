#!/usr/bin/env bash
# Cross-builds the Windows edition with Debian's MinGW-w64 and tests it under
# Wine. Installs what is missing first (apt-get).
#
#   scripts/build-windows.sh [--arch x86_64|i686|all] [--no-test] [--zip]
#
# For each architecture: build-windows/<arch>/ (build tree), and the install
# tree build-windows/<arch>/install/ (bin/orvixup.exe, bin/orvixsim.exe,
# bin/orvixinfo.exe, bin/dedoda.dll, lib/libdedoda.dll.a, include/dedoda.h, pkg-config and CMake
# package files), ready to be copied to a Windows PC. --zip also writes the
# CPack zip file into build-windows/<arch>/.
#
# --no-test builds only what the install tree holds (no test program).
# Tests run through Wine in a prefix of their own (build-windows/wine-<arch>),
# with the Wine server booted before and stopped after.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

arches=(x86_64)
run_tests=1
make_zip=0
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) shift; [ "$1" = all ] && arches=(x86_64 i686) || arches=("$1") ;;
    --no-test) run_tests=0 ;;
    --zip) make_zip=1 ;;
    *) echo "usage: $0 [--arch x86_64|i686|all] [--no-test] [--zip]" >&2; exit 2 ;;
  esac
  shift
done

SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
apt_install() {
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$@"
}

# What is missing, for the architectures asked for.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
[ -d /usr/src/googletest/googletest ] || need+=(googletest)
[ -e /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
for arch in "${arches[@]}"; do
  case "$arch" in
    x86_64)
      command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
      [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
      command -v wine >/dev/null || need+=(wine) ;;
    i686)
      command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix)
      command -v wine >/dev/null || need+=(wine) ;;
    *) echo "unknown architecture $arch" >&2; exit 2 ;;
  esac
done
[ ${#need[@]} -gt 0 ] && apt_install "${need[@]}"
# 32-bit programs need Wine of Debian's i386 architecture.
if [[ " ${arches[*]} " == *" i686 "* ]] && ! dpkg -s wine32:i386 >/dev/null 2>&1; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  apt_install wine32:i386
  # A prefix made before wine32 cannot run 32-bit programs.
  rm -rf build-windows/wine-i686
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

# The image generator runs on the build machine: a host build of its two files.
host_tools=build-windows/host
mkdir -p "$host_tools"
if [ ! -x "$host_tools/orvix_image_gen" ] || [ images/generate_images.cpp -nt "$host_tools/orvix_image_gen" ] ||
   [ images/bitstream_format.cpp -nt "$host_tools/orvix_image_gen" ] || [ images/image_table.h -nt "$host_tools/orvix_image_gen" ]; then
  g++ -std=c++20 -O2 -I. images/generate_images.cpp images/bitstream_format.cpp -o "$host_tools/orvix_image_gen"
fi

# Our own Wine prefix per architecture (never the user's ~/.wine).
wine_env() {
  export WINEPREFIX="$root/build-windows/wine-$1" WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d"
  export WINEARCH=win64
}
# Boots the Wine server of the prefix with its output away from our pipes.
wine_start() {
  wine_env "$1"
  mkdir -p "$WINEPREFIX"
  /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true  # already running: fine
  /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1 || true
}
wine_stop() { /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true; }

status=0
for arch in "${arches[@]}"; do
  build=build-windows/$arch
  wine_env "$arch"
  cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEDODA_BUILD_BENCH=OFF -DDEDODA_WERROR=ON \
    -DORVIX_IMAGE_GENERATOR="$root/$host_tools/orvix_image_gen" \
    -DCMAKE_INSTALL_PREFIX="$root/$build/install"
  # --no-test: only what the install tree and the zip hold, no test program.
  if [ "$run_tests" = 1 ]; then
    cmake --build "$build" -j "$jobs"
  else
    cmake --build "$build" -j "$jobs" --target installable
  fi
  rm -rf "$build/install"
  cmake --install "$build" --strip >/dev/null
  if [ "$make_zip" = 1 ]; then (cd "$build" && cpack -G ZIP >/dev/null); fi
  if [ "$run_tests" = 1 ]; then
    trap wine_stop EXIT
    wine_start "$arch"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=1
    wine_stop
    trap - EXIT
  fi
done
exit $status
