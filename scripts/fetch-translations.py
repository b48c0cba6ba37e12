#!/usr/bin/env python3
"""Fills the built-in translation files from the babel locale files of Debian 12's texlive-latex-base.

Run it by hand when the terms change and commit what it writes; the build never runs it. Install
the package first (apt-get install texlive-latex-base=2022.20230122-3). For every file it fills
only the keys still commented out ("# figure ="), so checked terms are never replaced, and it never
opens the hand-checked files for writing. It writes translations/LICENSE-babel.txt beside them.

Of babel's captions it takes the five that mean what our keys mean; the other six keys have no
source there and stay English.
"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "compiler", "runel-assets", "translations")
BABEL = "/usr/share/texlive/texmf-dist/tex/generic/babel/locale"
PACKAGE = "texlive-latex-base"
VERSION = "2022.20230122-3"
LPPL = "/usr/share/texlive/texmf-dist/tex/latex/base/lppl.tex"
# The Unicode licence that CLDR's data comes under, as Debian quotes it for GCC's Unicode tables.
UNICODE_COPYRIGHT = "/usr/share/doc/gcc-12-base/copyright"

# In table order.
IDS = """af alt am ar as ast az be bg bn bo br bs bua ca ckb cs cu cy da de dsb el en eo es et eu fa
fi fil fr fr-CA fur ga gd gl grc gu ha he hi hr hsb hu hy ia id is isv it ja ka km kmr kn ko ku la lb
lo lt lv mk ml mr ms nb nl nn no oc or pa pl pms pt pt-PT rm ro ru se si sk sl sq sr sv ta te th tk tl
tr ug uk ur vi zh zh-TW""".split()

KEYS = ["figure", "table", "equation", "bibliography", "heading", "outline", "raw", "page", "footnote",
        "email", "telephone"]

# Checked by hand: read, never written.
HAND_CHECKED = {"en", "de", "fr", "zh-TW", "fr-CA", "pt-PT"}

# Our key <- babel's caption.
CAPTIONS = {"figure": "figure", "table": "table", "bibliography": "bib", "outline": "contents", "page": "page"}

# Identifiers whose babel file is not "<id>/babel-<id>.ini". "ku" alone means Kurmanji, the Kurdish
# written in Latin script; Sorani has its own identifier.
BABEL_FILES = {
    "zh": "zh/babel-zh.ini",
    "zh-TW": "zh/babel-zh-Hant.ini",
    "fr-CA": "fr/babel-fr-CA.ini",
    "pt-PT": "pt/babel-pt-PT.ini",
    "ku": "kmr/babel-kmr.ini",
}


def babel_file(babel, file_id):
    return os.path.join(babel, BABEL_FILES.get(file_id, f"{file_id}/babel-{file_id}.ini"))


def read_captions(path):
    """The non-empty entries of the file's [captions] section (not [captions.licr])."""
    captions = {}
    section = None
    with open(path, encoding="utf-8") as ini:
        for raw in ini.read().split("\n"):
            line = raw.strip()
            if line.startswith("["):
                section = line
                continue
            if section != "[captions]" or not line or line.startswith(";") or "=" not in line:
                continue
            name, value = line.split("=", 1)
            value = value.strip()
            if value:
                captions[name.strip()] = value
    return captions


def bad_term(term):
    if "\n" in term or "\r" in term:
        return "holds a line break"
    if "=" in term:
        return "holds an \"=\""
    return None


COMMENT = re.compile(r"#\s*([a-z]+)\s*=\s*")


def fill(text, terms):
    """The file's text with each "# key =" line whose key has a term replaced by "key = term"."""
    lines = text.split("\n")
    for index, line in enumerate(lines):
        match = COMMENT.fullmatch(line.strip())
        if match and match.group(1) in terms:
            lines[index] = f"{match.group(1)} = {terms[match.group(1)]}"
    return "\n".join(lines)


def check_parses(file_id, text):
    """The program's own rules for a built-in file, so that a bad run fails here, not at startup."""
    seen = set()
    for line in text.strip().split("\n"):
        line = line.strip()
        if line.startswith("#"):
            continue
        if "=" not in line:
            sys.exit(f"fetch-translations: {file_id}: line without \"=\": {line!r}")
        key, term = (part.strip() for part in line.split("=", 1))
        if not term or key not in KEYS or key in seen:
            sys.exit(f"fetch-translations: {file_id}: bad entry {line!r}")
        seen.add(key)


def unicode_licence():
    with open(UNICODE_COPYRIGHT, encoding="utf-8") as copyright_file:
        text = copyright_file.read()
    start = text.index("UNICODE, INC. LICENSE AGREEMENT")
    end = text.index("contrib/unicode/from_glibc:", start)
    return text[start:end].strip() + "\n"


def write_licence(babel, out):
    with open(os.path.join(babel, "es", "babel-es.ini"), encoding="utf-8") as ini:
        notice = "".join(line[2:] if line.startswith("; ") else "" for line in ini.readlines()[:8])
    with open(LPPL, encoding="utf-8") as lppl:
        lppl_text = lppl.read()
    with open(os.path.join(out, "LICENSE-babel.txt"), "w", encoding="utf-8") as licence:
        licence.write(
            "Outside the hand-checked files en, de, fr, zh-TW, fr-CA and pt-PT, and pt's \"table\" and\n"
            "\"telephone\", the terms for \"figure\", \"table\", \"bibliography\", \"outline\" and \"page\" are\n"
            "taken from the [captions] sections of babel's locale files, as Debian 12's package\n"
            f"{PACKAGE} {VERSION} installs them under tex/generic/babel/locale/.\n"
            "Each of those files says:\n\n" + notice + "\n"
            "babel is distributed under the LaTeX Project Public License 1.3c, whose text follows, and\n"
            "the CLDR data under the Unicode licence after it.\n\n" + "=" * 72 + "\n\n" + lppl_text + "\n" +
            "=" * 72 + "\n\n" + unicode_licence())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--babel", default=BABEL, help="babel's locale folder")
    parser.add_argument("--out", default=OUT, help="the translation files' folder")
    args = parser.parse_args()

    if args.babel == BABEL:
        found = subprocess.run(["dpkg-query", "-W", "-f=${Version}", PACKAGE], capture_output=True, text=True)
        if found.returncode != 0:
            sys.exit(f"fetch-translations: {PACKAGE} is not installed: apt-get install {PACKAGE}={VERSION}")
        if found.stdout != VERSION:
            print(f"fetch-translations: {PACKAGE} is {found.stdout}, the files were written from {VERSION}")

    hand_checked = {}
    missing, without_captions, refused = [], [], []
    filled = 0
    for file_id in IDS:
        path = os.path.join(args.out, f"{file_id}.txt")
        with open(path, encoding="utf-8", newline="") as current:
            text = current.read()
        source = babel_file(args.babel, file_id)
        if not os.path.exists(source):
            missing.append(file_id)
        if file_id in HAND_CHECKED:
            hand_checked[path] = text
            continue
        if not os.path.exists(source):
            continue
        captions = read_captions(source)
        terms = {}
        for key, caption in CAPTIONS.items():
            if caption not in captions:
                continue
            term = captions[caption]
            problem = bad_term(term)
            if problem:
                refused.append(f"{file_id} {key}: {term!r} {problem}")
                continue
            terms[key] = term
        if not terms:
            without_captions.append(file_id)
            continue
        new_text = fill(text, terms)
        check_parses(file_id, new_text)
        filled += sum(1 for a, b in zip(text.split("\n"), new_text.split("\n")) if a != b)
        if new_text != text:
            with open(path, "w", encoding="utf-8", newline="") as updated:
                updated.write(new_text)

    for path, text in hand_checked.items():
        with open(path, encoding="utf-8", newline="") as again:
            if again.read() != text:
                sys.exit(f"fetch-translations: {path} changed")

    if args.babel == BABEL:
        write_licence(args.babel, args.out)
    print(f"fetch-translations: filled {filled} terms")
    print("fetch-translations: no babel locale for: " + " ".join(missing))
    print("fetch-translations: no usable captions for: " + " ".join(without_captions))
    for line in refused:
        print(f"fetch-translations: refused {line}", file=sys.stderr)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
