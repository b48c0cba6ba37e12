#!/usr/bin/env bash
# Writes the predefined colour maps into compiler/runel-library/data/color_maps/maps.inc from the
# published tables: seaborn's and matplotlib's Debian 12 packages and d3-scale-chromatic's turbo
# and cividis polynomials. Run it by hand when the maps change and commit what it writes; the build
# never runs it, so building needs no network. Downloads about 7 MB into a temporary folder that it
# removes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/compiler/runel-library/data/color_maps/maps.inc
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cd "$tmp"
# Pinned so that a rerun writes the same bytes.
apt-get download python3-seaborn=0.12.2-1 python3-matplotlib=3.6.3-1+b1
for deb in *.deb; do dpkg-deb -x "$deb" unpacked; done
npm pack --silent d3-scale-chromatic@3.1.1 >/dev/null
tar xzf d3-scale-chromatic-3.1.1.tgz

python3 "$root/scripts/color-maps.py" \
  --seaborn unpacked/usr/lib/python3/dist-packages/seaborn/cm.py \
  --matplotlib unpacked/usr/lib/python3/dist-packages/matplotlib/_cm.py \
  --d3 package/dist/d3-scale-chromatic.js \
  --out "$out"
echo "wrote $out"
