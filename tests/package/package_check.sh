#!/usr/bin/env bash
# Builds the Debian packages from a fresh /usr build and checks them:
# file lists and dependencies (dpkg-deb), the library's shlibs, symbols and
# trigger files, lintian without errors or warnings, and the unpacked tree
# serving a C consumer through pkg-config and find_package.
#   package_check.sh <source dir> <generator> [programs...]
# The programs are those the tools package must carry (orvixup orvixsim
# and, where it is built, orvixinfo). Exits 77 (skipped) when a packaging
# tool is missing.
set -euo pipefail
source=$1
generator=$2
shift 2
programs=("$@")

for tool in cpack dpkg-deb dpkg-shlibdeps lintian file pkg-config cc; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)"; exit 77; }
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || cc -print-multiarch)
version=$(sed -n 's/^project(dedoda VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
soversion=${version%%.*}
lib=usr/lib/$multiarch

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The project's default build type; CPack strips the installed files.
quiet() { "$@" >"$work/log" 2>&1 || { cat "$work/log"; echo "FAIL: $*"; exit 1; }; }
quiet cmake -S "$source" -B "$work/build" -G "$generator" -DCMAKE_INSTALL_PREFIX=/usr \
  -DDEDODA_BUILD_TESTS=OFF -DDEDODA_BUILD_BENCH=OFF
quiet cmake --build "$work/build" -j 2
(cd "$work/build" && quiet cpack -G DEB)
# CMake names the targets file of the one configuration after the build
# type, whichever it is: exactly one such file is expected.
dev_files() { dpkg-deb -c "$work/build/libdedoda-dev_${version}_$(dpkg --print-architecture).deb" 2>/dev/null; }
targets_file=$(dev_files | grep -o 'dedodaTargets-[a-z]*\.cmake' | head -n 1 || true)
targets_file=${targets_file:-dedodaTargets-<build type>.cmake}
arch=$(dpkg --print-architecture)
library_package=libdedoda$soversion
library=$work/build/${library_package}_${version}_$arch.deb
runtime=$work/build/orvix-tools_${version}_$arch.deb
dev=$work/build/libdedoda-dev_${version}_$arch.deb
[ -f "$library" ] && [ -f "$runtime" ] && [ -f "$dev" ] || { echo "FAIL: packages not built:"; ls "$work/build"/*.deb; exit 1; }

# Files and links of each package, exactly.
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's#^\./##' | sort; }
expected_library=$(printf '%s\n' "$lib/libdedoda.so.$soversion" "$lib/libdedoda.so.$version" \
  "usr/share/doc/$library_package/changelog.gz" "usr/share/doc/$library_package/copyright" | sort)
expected_runtime=$( {
  for p in "${programs[@]}"; do echo "usr/bin/$p"; echo "usr/share/man/man1/$p.1.gz"; done
  echo "usr/lib/systemd/system/orvix-metrics.service"
  echo "usr/lib/systemd/system/orvix-metrics.timer"
  echo "usr/share/orvix/prometheus/orvix-alerts.yml"
  echo "usr/share/doc/orvix-tools/changelog.gz"
  echo "usr/share/doc/orvix-tools/copyright"
} | sort)
expected_dev=$(printf '%s\n' usr/include/dedoda.h "$lib/libdedoda.so" "$lib/pkgconfig/dedoda.pc" \
  "$lib/cmake/dedoda/dedodaConfig.cmake" "$lib/cmake/dedoda/dedodaConfigVersion.cmake" \
  "$lib/cmake/dedoda/dedodaTargets.cmake" "$lib/cmake/dedoda/$targets_file" \
  usr/share/doc/libdedoda-dev/changelog.gz usr/share/doc/libdedoda-dev/copyright | sort)
diff <(echo "$expected_library") <(contents "$library") >"$work/diff" || fail "$library_package files (< expected, > packaged):"$'\n'"$(cat "$work/diff")"
diff <(echo "$expected_runtime") <(contents "$runtime") >"$work/diff" || fail "orvix-tools files (< expected, > packaged):"$'\n'"$(cat "$work/diff")"
# The HTML reference (when Doxygen built it) is checked by its main page.
reference=usr/share/doc/libdedoda-dev/html
if command -v doxygen >/dev/null; then
  contents "$dev" | grep -qx "$reference/index.html" || fail "libdedoda-dev has no $reference/index.html"
fi
diff <(echo "$expected_dev") <(contents "$dev" | grep -v "^$reference/") >"$work/diff" || fail "libdedoda-dev files (< expected, > packaged):"$'\n'"$(cat "$work/diff")"
# (Listings go through variables: grep -q ending a pipe early would break it.)
dev_listing=$(dpkg-deb -c "$dev")
grep -q "$lib/libdedoda.so -> libdedoda.so.$soversion\$" <<<"$dev_listing" || fail "libdedoda.so does not link to libdedoda.so.$soversion"

# Dependencies: the tools and the development files on the library of the
# same version, the library on the C and C++ runtimes.
depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//'; }
grep -qx "$library_package (= $version)" <(depends "$dev") || fail "libdedoda-dev depends on '$(depends "$dev")'"
grep -qx "$library_package (= $version)" <(depends "$runtime") || fail "orvix-tools depends on '$(depends "$runtime")'"
for needed in libc6 libstdc++6; do
  grep -q "^$needed " <(depends "$library") || fail "$library_package does not depend on $needed: '$(depends "$library")'"
done
[ "$(dpkg-deb -f "$library" Section)" = libs ] || fail "$library_package is not in section libs"

# The library's control files: shlibs, a symbols file naming every function
# of the header, the ldconfig trigger; the other packages have none of them.
dpkg-deb -e "$library" "$work/control"
grep -qx "libdedoda $soversion $library_package (>= $version)" "$work/control/shlibs" \
  || fail "$library_package has no shlibs entry for libdedoda $soversion"
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" || fail "$library_package has no ldconfig trigger"
head -n 1 "$work/control/symbols" | grep -qx "libdedoda.so.$soversion $library_package #MINVER#" \
  || fail "$library_package's symbols file does not start with libdedoda.so.$soversion"
for function in $(sed -n 's/^KX_API .*[ *]\(kx_[a-z0-9_]*\)(.*/\1/p' "$source/dedoda/include/dedoda.h"); do
  grep -qx " $function@Base $version" "$work/control/symbols" || fail "the symbols file lacks $function"
done
for package in "$runtime" "$dev"; do
  rm -rf "$work/control" && dpkg-deb -e "$package" "$work/control"
  for file in shlibs symbols triggers; do
    [ ! -e "$work/control/$file" ] || fail "$(basename "$package") has a $file file"
  done
done

# lintian: no errors and no warnings (an override carries its reason).
lintian --tag-display-limit 0 "$library" "$runtime" "$dev" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
if grep -q '^[EW]: ' "$work/lintian"; then fail "lintian reports errors or warnings"; fi

# The unpacked tree serves a consumer through pkg-config and find_package.
root=$work/root
for package in "$library" "$runtime" "$dev"; do dpkg-deb -x "$package" "$root"; done
export LD_LIBRARY_PATH=$root/$lib
consumer=$source/tests/api/consumer
export PKG_CONFIG_PATH=$root/$lib/pkgconfig
cflags=$(pkg-config --cflags dedoda)
[[ $cflags == *"$root"* ]] || fail "pkg-config --cflags '$cflags' does not point into the unpacked tree"
cc -std=c99 -Wall -Wextra -Werror $cflags "$consumer/consumer.c" -o "$work/c99" $(pkg-config --libs dedoda)
"$work/c99" >/dev/null || fail "the pkg-config consumer failed"
quiet cmake -S "$consumer" -B "$work/consumer" -G "$generator" -DCMAKE_PREFIX_PATH="$root/usr"
quiet cmake --build "$work/consumer"
"$work/consumer/consumer_c" >/dev/null || fail "the find_package consumer failed"
grep -rqF "$root/$lib/libdedoda.so" "$work/consumer" || fail "find_package did not use the unpacked library"
for p in "${programs[@]}"; do
  [ "$p" = orvixup ] && continue  # no --help: any argument but the board is refused
  timeout 10 "$root/usr/bin/$p" --help >/dev/null || fail "$p --help from the unpacked tree failed"
done

[ $failed = 0 ] && echo "packages checked: $(basename "$library") $(basename "$runtime") $(basename "$dev")"
exit $failed
