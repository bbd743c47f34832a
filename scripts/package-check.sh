#!/usr/bin/env bash
# Builds the Debian package from build/default and checks it: contents, lintian, the desktop
# entry and AppStream data, and that the installed tester starts from an unpacked copy.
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

build=build/default
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
app_id="$(setting VARNO_APP_ID)"
version="$(setting CMAKE_PROJECT_VERSION)"
package="$build/varnostellion_${version}_$(dpkg --print-architecture).deb"

rm -f "$build"/varnostellion_*.deb
(cd "$build" && cpack -G DEB)
[ -f "$package" ] || { echo "no package $package" >&2; exit 1; }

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
  ./usr/share/man/man1/varnostellion.1.gz
  ./usr/share/man/man1/varnostellion-board.1.gz
  ./usr/share/man/man1/varnostellion-records.1.gz
  ./usr/share/doc/varnostellion/copyright
  ./usr/share/doc/varnostellion/changelog.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
absent=0
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$listing" || { echo "missing from the package: $path" >&2; absent=1; }
done
[ "$absent" -eq 0 ]

echo "== lintian"
lintian --fail-on error --display-info "$package"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$package" "$scratch"

echo "== desktop entry and AppStream data"
desktop-file-validate "$scratch/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$scratch/usr/share/metainfo/$app_id.metainfo.xml"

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
