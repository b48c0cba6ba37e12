#!/usr/bin/env bash
# Writes the built-in faces and their licences into compiler/runel-assets/fonts/ from Debian 12's
# packages. Run it by hand when the faces change and commit what it writes; the build never runs it,
# so building needs no network. It downloads about 520 MB into a temporary folder that it removes.
#
# NewComputerModernMath Bold is missing: no Debian 12 package carries it (texlive-fonts-extra, the
# only one with New Computer Modern, has Book and Regular), so the program offers the other faces.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/compiler/runel-assets/fonts

# Pinned so that a rerun writes the same bytes.
debs=(
  texlive-fonts-extra=2022.20230122-4   # Libertinus Serif, New Computer Modern
  fonts-dejavu-core=2.37-6              # DejaVu Sans Mono, Bold
  fonts-dejavu-extra=2.37-6             # DejaVu Sans Mono Oblique, Bold Oblique
  fonts-linuxlibertine=5.3.0-6          # its copyright file quotes the OFL 1.1, Libertinus's licence
  fonts-texgyre-math=20180621-6         # its copyright file quotes the GUST Font License
  texlive-latex-base=2022.20230122-3    # lppl.tex, the licence the GUST Font License invokes
)

otf=usr/share/texlive/texmf-dist/fonts/opentype/public
# In the order the program lists them.
faces=(
  $otf/libertinus-fonts/LibertinusSerif-Regular.otf
  $otf/libertinus-fonts/LibertinusSerif-Bold.otf
  $otf/libertinus-fonts/LibertinusSerif-Italic.otf
  $otf/libertinus-fonts/LibertinusSerif-BoldItalic.otf
  $otf/libertinus-fonts/LibertinusSerif-Semibold.otf
  $otf/libertinus-fonts/LibertinusSerif-SemiboldItalic.otf
  $otf/newcomputermodern/NewCMMath-Book.otf
  $otf/newcomputermodern/NewCMMath-Regular.otf
  $otf/newcomputermodern/NewCM10-Regular.otf
  $otf/newcomputermodern/NewCM10-Bold.otf
  $otf/newcomputermodern/NewCM10-Italic.otf
  $otf/newcomputermodern/NewCM10-BoldItalic.otf
  usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf
  usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf
  usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf
  usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get download "${debs[@]}"

mkdir tree
for deb in *.deb; do
  dpkg-deb --fsys-tarfile "$deb" | tar x -C tree --wildcards \
    './usr/share/texlive/texmf-dist/fonts/opentype/public/libertinus-fonts/LibertinusSerif-*.otf' \
    './usr/share/texlive/texmf-dist/fonts/opentype/public/newcomputermodern/NewCM*.otf' \
    './usr/share/fonts/truetype/dejavu/DejaVuSansMono*.ttf' \
    './usr/share/texlive/texmf-dist/tex/latex/base/lppl.tex' \
    './usr/share/doc/*/copyright' 2>/dev/null || true
done

# The stand-alone paragraph of a Debian copyright file that opens with "License: NAME": the
# licence's text, up to the next blank line. Files paragraphs name the licence on their last line.
paragraph() {
  awk -v name="License: $2" 'prev == "" && $0 == name { on = 1 } on && /^$/ { exit } on { print } { prev = $0 }' "$1"
}

rm -rf "$out"
mkdir -p "$out"
for face in "${faces[@]}"; do
  cp "tree/$face" "$out/"
done

paragraph tree/usr/share/doc/fonts-linuxlibertine/copyright OFL-1.1 >"$out/LICENSE-OFL-1.1.txt"
{
  paragraph tree/usr/share/doc/fonts-texgyre-math/copyright GUST-Font-License
  echo
  cat tree/usr/share/texlive/texmf-dist/tex/latex/base/lppl.tex
} >"$out/LICENSE-GUST-Font-License.txt"
cp tree/usr/share/doc/fonts-dejavu-core/copyright "$out/LICENSE-DejaVu.txt"

for file in "$out"/*; do
  [ -s "$file" ] || { echo "fetch-fonts: $file is empty" >&2; exit 1; }
done
du -cb "$out"/*.otf "$out"/*.ttf | tail -n 1
