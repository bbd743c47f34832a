#!/usr/bin/env bash
# Builds the Debian package as the README's "Installing" does (the package workflow preset, in
# build/package) and checks it: contents, version, hardening and lintian, the debug-symbol
# package, the desktop entry and AppStream data, and that the installed tester starts from an
# unpacked copy.
set -euo pipefail
cd "$(dirname "$0")/.."

tools=(lintian desktop-file-utils appstream)
missing=()
for package in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=build/package
rm -f "$build"/varnostellion*.deb "$build"/varnostellion*.ddeb
cmake --workflow --preset package
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
app_id="$(setting VARNO_APP_ID)"
records_app_id="$(setting VARNO_RECORDS_APP_ID)"
version="$(setting CMAKE_PROJECT_VERSION)"
architecture="$(dpkg --print-architecture)"
packages=("$build"/varnostellion_*_"$architecture".deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "not one package in $build: ${packages[*]}" >&2; exit 1; }
package="${packages[0]}"
package_version="$(dpkg-deb -f "$package" Version)"
symbols="$build/varnostellion-dbgsym_${package_version}_$architecture.ddeb"
[ -f "$symbols" ] || { echo "no debug-symbol package $symbols" >&2; exit 1; }

echo "== Version $package_version"
# A checkout gives every commit a version of its own, newer than the product version alone.
if git rev-parse --git-dir >/dev/null 2>&1; then
  expected_version="$version+git$(git rev-list --count HEAD).$(git log -1 --format=%h)"
  [ "$package_version" = "$expected_version" ] || { echo "version $package_version, not $expected_version" >&2; exit 1; }
  dpkg --compare-versions "$package_version" gt "$version"
fi

echo "== Contents"
dpkg-deb -I "$package"
listing="$(dpkg-deb -c "$package" | awk '{print $6}')"
echo "$listing"
expected=(
  ./usr/bin/varnostellion
  ./usr/bin/varnostellion-board
  ./usr/bin/varnostellion-records
  ./usr/lib/udev/rules.d/70-varnostellion.rules
  "./usr/share/applications/$app_id.desktop"
  "./usr/share/metainfo/$app_id.metainfo.xml"
  "./usr/share/applications/$records_app_id.desktop"
  "./usr/share/metainfo/$records_app_id.metainfo.xml"
  ./usr/share/man/man1/varnostellion.1.gz
  ./usr/share/man/man1/varnostellion-board.1.gz
  ./usr/share/man/man1/varnostellion-records.1.gz
  ./usr/share/doc/varnostellion/copyright
  ./usr/share/doc/varnostellion/changelog.gz
  ./usr/share/doc/varnostellion/screenshot.png
  "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  "./usr/share/icons/hicolor/scalable/apps/$records_app_id.svg"
)
for size in 16 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$records_app_id.png")
done
absent=0
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$listing" || { echo "missing from the package: $path" >&2; absent=1; }
done
[ "$absent" -eq 0 ]

echo "== lintian"
report="$(lintian --fail-on error,warning --display-info "$package" "$symbols")" || { echo "$report"; exit 1; }
echo "$report"
! grep -q 'hardening-no-' <<<"$report" || { echo "the programs lack hardening" >&2; exit 1; }

echo "== debug symbols"
dpkg-deb -I "$symbols" | grep -E '^ (Package|Version|Depends|Description):'
symbol_files="$(dpkg-deb -c "$symbols" | awk '{print $6}' | grep '^./usr/lib/debug/.build-id/.*\.debug$')"
echo "$symbol_files"
programs=(varnostellion varnostellion-board varnostellion-records)
[ "$(wc -l <<<"$symbol_files")" -eq ${#programs[@]} ] || { echo "not one symbol file per program" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$package" "$scratch"
dpkg -x "$symbols" "$scratch"
for program in "${programs[@]}"; do
  # The stripped program and its symbols meet through the build id.
  id="$(readelf -n "$scratch/usr/bin/$program" | sed -n 's/^ *Build ID: //p')"
  [ -f "$scratch/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || { echo "no symbols for $program ($id)" >&2; exit 1; }
  ! readelf -S "$scratch/usr/bin/$program" | grep -q '\.debug_info' || { echo "$program is not stripped" >&2; exit 1; }
done

echo "== desktop entry and AppStream data"
for id in "$app_id" "$records_app_id"; do
  desktop-file-validate "$scratch/usr/share/applications/$id.desktop"
  appstreamcli validate --no-net "$scratch/usr/share/metainfo/$id.metainfo.xml"
done

echo "== the installed programs, without a display"
for program in varnostellion varnostellion-board varnostellion-records; do
  answer="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$scratch/usr/bin/$program" --version)"
  [ "$answer" = "$program $version" ] || { echo "$program --version said: $answer" >&2; exit 1; }
  echo "$answer"
done

echo "== every option of --help is in the manual page"
for program in varnostellion varnostellion-board varnostellion-records; do
  page="$(zcat "$scratch/usr/share/man/man1/$program.1.gz")"
  for option in $("$scratch/usr/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" <<<"$page" || { echo "$program.1 does not describe $option" >&2; exit 1; }
  done
done
echo "package $package checked"
