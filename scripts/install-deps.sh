#!/usr/bin/env bash
# Installs the Debian packages the build needs; with --bench also what `make bench` compares
# against. Packages already present are skipped, so a second run only asks dpkg and costs seconds.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  clang-format                      # lays out the generated library code
  clang libclang-rt-14-dev          # make fuzz (libFuzzer)
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev libicu-dev
  libgmp-dev                        # the decimal tests' exact reference arithmetic
  libre2-dev                        # the regular-expression engine
  musl-dev                          # the calculation functions' own libm, taken from musl's libc.a
  liblcms2-dev                      # colour management: CMYK colours to sRGB
  libharfbuzz-dev                   # reads OpenType fonts: faces, metrics, variations
  libcairo2-dev                     # curve geometry: fill and stroke hit tests, bounding boxes
  libpng-dev libjpeg62-turbo-dev    # raster images: PNG (with its chunk reader) and JPEG
  libgif-dev libwebp-dev            # raster images: GIF (first frame) and WebP (with its demuxer)
  libexif-dev                       # raster images: EXIF orientation and resolution
  wabt                              # the WebAssembly interpreter of plugins, and wat2wasm for their tests
  libabsl-dev                       # flat hash maps and one-inline small vectors of introspection
  libtbb-dev                        # the work-stealing pool of parallel layout jobs
  libmimalloc-dev                   # the executables' malloc: faster than glibc's over the pool's threads
  libjemalloc-dev                   # `runel compile`'s malloc: gives freed pages back soon, for a lower peak
  libqpdf-dev                       # the PDF writer's object model and serialiser
  libdeflate-dev                    # the PDF writer's streams: faster and smaller than zlib's fastest level
  libpoppler-glib-dev fonts-texgyre # HTML images: PDF pages as SVG (GPL-2/3), the standard fonts' substitutes
  qpdf poppler-utils mupdf-tools    # test tools: qpdf --check, pdfinfo, pdffonts, pdftotext, mutool
  libhyphen-dev                     # hyphenation by patterns
  # the citation styles and locales the build embeds (compiler/runel-assets/csl/styles.def)
  citation-style-language-styles citation-style-language-locales
  libonig-dev libyaml-dev           # highlighting: the grammars' patterns (Oniguruma 6.9.8), Sublime-syntax
  libfyaml-dev                      # YAML 1.2 texts that libyaml, a YAML 1.1 parser, refuses
  libexpat1-dev nlohmann-json3-dev  # highlighting: tmTheme files, TextMate grammars; the JSON loader
  libcurl4-openssl-dev ca-certificates  # package downloads: HTTPS with the system's certificates
  libssl-dev openssl                # Ed25519 signatures of older compilers and the update feed; signing them
  zlib1g-dev libarchive-dev         # package archives: gzip checked by zlib, tar read by libarchive
  golang-github-burntsushi-toml-dev # the TOML loader's tests: toml-test's cases (no dependencies)
  librsvg2-dev                      # the bridge's SVG files: librsvg 2.54 drawing with cairo
  qt6-base-dev qt6-pdf-dev qt6-svg-dev qt6-multimedia-dev  # the desktop app (Qt 6.4.2)
  qt6-l10n-tools qt6-tools-dev      # the app's translations: lupdate, lrelease and CMake's LinguistTools
  qt6-image-formats-plugins         # project images: WebP and TIFF beside the formats Qt reads itself
  sox                               # the typing sounds, synthesised at build time
  libhunspell-dev hunspell-en-us hunspell-de-de  # spell checking of prose (UTF-8 dictionaries)
  libexttextcat-dev libexttextcat-data           # the language of the prose, for the checker
  xvfb xauth fonts-dejavu-core      # the app's tests: one virtual display, a known font
  # the patterns the build embeds (compiler/runel-assets/hyphenation/patterns.def)
  hyphen-af hyphen-as hyphen-be hyphen-bg hyphen-bn hyphen-ca hyphen-cs hyphen-da hyphen-de hyphen-el
  hyphen-en-us hyphen-es hyphen-fr hyphen-gl hyphen-gu hyphen-hi hyphen-hr hyphen-hu hyphen-id
  hyphen-is hyphen-it hyphen-kn hyphen-lt hyphen-lv hyphen-ml hyphen-mn hyphen-mr hyphen-nl hyphen-no
  hyphen-or hyphen-pa hyphen-pl hyphen-pt-pt hyphen-ro hyphen-ru hyphen-sk hyphen-sl hyphen-sr
  hyphen-sv hyphen-ta hyphen-te hyphen-th hyphen-uk hyphen-zu myspell-et
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(texlive-latex-base)    # pdfLaTeX with article, geometry and amsmath, the reference
fi

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
