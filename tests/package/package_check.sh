#!/usr/bin/env bash
# Builds the Debian packages from a fresh /usr build and checks them:
# file lists and dependencies (dpkg-deb), lintian without errors, and the
# unpacked tree serving a C consumer through pkg-config and find_package.
#   package_check.sh <source dir> <generator> [programs...]
# The programs are those the runtime package must carry (orvixup orvixsim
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
runtime=$work/build/orvix-tools_${version}_$(dpkg --print-architecture).deb
dev=$work/build/libdedoda-dev_${version}_$(dpkg --print-architecture).deb
[ -f "$runtime" ] && [ -f "$dev" ] || { echo "FAIL: packages not built:"; ls "$work/build"/*.deb; exit 1; }

# Files and links of each package, exactly.
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's#^\./##' | sort; }
expected_runtime=$( {
  for p in "${programs[@]}"; do echo "usr/bin/$p"; echo "usr/share/man/man1/$p.1.gz"; done
  echo "$lib/libdedoda.so.$soversion"
  echo "$lib/libdedoda.so.$version"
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
diff <(echo "$expected_runtime") <(contents "$runtime") >"$work/diff" || fail "orvix-tools files (< expected, > packaged):"$'\n'"$(cat "$work/diff")"
diff <(echo "$expected_dev") <(contents "$dev") >"$work/diff" || fail "libdedoda-dev files (< expected, > packaged):"$'\n'"$(cat "$work/diff")"
# (Listings go through variables: grep -q ending a pipe early would break it.)
dev_listing=$(dpkg-deb -c "$dev")
grep -q "$lib/libdedoda.so -> libdedoda.so.$soversion\$" <<<"$dev_listing" || fail "libdedoda.so does not link to libdedoda.so.$soversion"

# Dependencies and the shared library's control files.
dev_depends=$(dpkg-deb -f "$dev" Depends)
[ "$dev_depends" = "orvix-tools (= $version)" ] || fail "libdedoda-dev depends on '$dev_depends'"
runtime_depends=$(dpkg-deb -f "$runtime" Depends)
[[ $runtime_depends == *libc6* && $runtime_depends == *libstdc++6* ]] || fail "orvix-tools depends on '$runtime_depends'"
dpkg-deb -e "$runtime" "$work/control"
grep -qx "libdedoda $soversion orvix-tools (= $version)" "$work/control/shlibs" \
  || fail "orvix-tools has no shlibs entry for libdedoda $soversion"
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" || fail "orvix-tools has no ldconfig trigger"

# lintian: no errors (warnings are shown).
lintian --tag-display-limit 0 "$runtime" "$dev" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
if grep -q '^E: ' "$work/lintian"; then fail "lintian reports errors"; fi

# The unpacked tree serves a consumer through pkg-config and find_package.
root=$work/root
dpkg-deb -x "$runtime" "$root"
dpkg-deb -x "$dev" "$root"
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

[ $failed = 0 ] && echo "packages checked: $(basename "$runtime") $(basename "$dev")"
exit $failed
