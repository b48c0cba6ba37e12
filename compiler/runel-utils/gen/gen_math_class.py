#!/usr/bin/env python3
"""Generate the Unicode math-class table, src/math_class_table.inc.

Debian ships no MathClass.txt, so the table is built from unicode-math-table.tex, the symbol list
of the unicode-math LaTeX package (Debian package texlive-latex-recommended). Its TeX classes are
mapped onto the Unicode math classes; TeX has no vary, unary, space, special or glyph-part class,
and the file leaves out the plain Latin letters and digits, so a short list of overrides fills in
those characters. The output is checked in; run this only when the input or the overrides change:

    cd /tmp && apt-get download texlive-latex-recommended
    dpkg-deb --fsys-tarfile texlive-latex-recommended_*.deb | tar x --wildcards '*unicode-math-table.tex'
    python3 compiler/runel-utils/gen/gen_math_class.py \\
        /tmp/usr/share/texlive/texmf-dist/tex/latex/unicode-math/unicode-math-table.tex \\
        compiler/runel-utils/src/math_class_table.inc

Standard library only.
"""

import hashlib
import re
import sys

TEX_CLASSES = {
    r"\mathalpha": "Alphabetic",
    r"\mathord": "Normal",
    r"\mathbin": "Binary",
    r"\mathrel": "Relation",
    r"\mathopen": "Opening",
    r"\mathclose": "Closing",
    r"\mathpunct": "Punctuation",
    r"\mathop": "Large",
    r"\mathfence": "Fence",
    r"\mathover": "Diacritic",
    r"\mathunder": "Diacritic",
    r"\mathaccent": "Diacritic",
    r"\mathbotaccent": "Diacritic",
    r"\mathaccentwide": "Diacritic",
    r"\mathbotaccentwide": "Diacritic",
    # Only U+0338, the combining long solidus overlay: a combining mark like the other accents.
    r"\mathaccentoverlay": "Diacritic",
}

# (first, last, class): characters whose Unicode class the TeX data cannot express or gets wrong.
# They replace whatever the TeX file says, and settle the one code point it lists twice with
# different classes (U+221A, both \mathopen and \mathord).
OVERRIDES = [
    # Left out of the TeX file, which handles plain letters and digits by other means.
    (0x0030, 0x0039, "Normal"),  # digits
    (0x0041, 0x005A, "Alphabetic"),  # Latin capital letters
    (0x0061, 0x007A, "Alphabetic"),  # Latin small letters
    # TeX spaces these as ordinary symbols; the Unicode property has them as punctuation and binary.
    (0x002E, 0x002E, "Punctuation"),  # full stop
    (0x002F, 0x002F, "Binary"),  # solidus
    # Operators that are binary or unary by position.
    (0x002B, 0x002B, "Vary"),  # plus sign
    (0x00B1, 0x00B1, "Vary"),  # plus-minus sign
    (0x2212, 0x2213, "Vary"),  # minus sign, minus-or-plus sign
    (0x00AC, 0x00AC, "Unary"),  # not sign
    # Spaces.
    (0x0020, 0x0020, "Space"),
    (0x00A0, 0x00A0, "Space"),  # no-break space
    (0x2000, 0x200A, "Space"),  # en quad .. hair space
    (0x205F, 0x205F, "Space"),  # medium mathematical space
    # Radicals are large operators in Unicode; TeX lists U+221A both as an opening and an ordinary.
    (0x221A, 0x221C, "Large"),
    # Pieces from which large delimiters, integrals and sums are assembled.
    (0x2320, 0x2321, "GlyphPart"),  # top and bottom half integral
    (0x239B, 0x23AF, "GlyphPart"),  # bracket pieces, integral extension, horizontal line extension
    (0x23B2, 0x23B3, "GlyphPart"),  # summation top and bottom
    (0x23B7, 0x23B7, "GlyphPart"),  # radical symbol bottom
]

SYMBOL = re.compile(r'^\\UnicodeMathSymbol\{"([0-9A-Fa-f]+)\}\{[^}]*\}\{(\\[A-Za-z]+)\}\{.*\}%\s*$')


def read_tex(path):
    """Returns {code point: class}; stops on unknown classes and unexplained conflicts."""
    overridden = set()
    for first, last, _ in OVERRIDES:
        overridden.update(range(first, last + 1))
    classes = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.startswith(r"\UnicodeMathSymbol"):
                continue
            m = SYMBOL.match(line)
            if not m:
                sys.exit(f"{path}:{number}: unreadable symbol line")
            cp = int(m.group(1), 16)
            tex = m.group(2)
            if tex not in TEX_CLASSES:
                sys.exit(f"{path}:{number}: unknown TeX class {tex}")
            cls = TEX_CLASSES[tex]
            if cp in classes and classes[cp] != cls and cp not in overridden:
                sys.exit(f"{path}:{number}: U+{cp:04X} listed as {classes[cp]} and {cls}")
            classes[cp] = cls
    return classes


def merge(classes):
    ranges = []
    for cp in sorted(classes):
        cls = classes[cp]
        if ranges and ranges[-1][1] == cp - 1 and ranges[-1][2] == cls:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp, cls])
    return ranges


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_math_class.py <unicode-math-table.tex> <math_class_table.inc>")
    tex_path, out_path = sys.argv[1], sys.argv[2]
    with open(tex_path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    classes = read_tex(tex_path)
    from_tex = len(classes)
    for first, last, cls in OVERRIDES:
        for cp in range(first, last + 1):
            classes[cp] = cls
    ranges = merge(classes)

    lines = [
        "// Generated by compiler/runel-utils/gen/gen_math_class.py from unicode-math-table.tex",
        "// (texlive-latex-recommended, unicode-math), whose SHA-256 is",
        "// " + digest + ".",
        "// Do not edit: change the script's overrides and rerun it as its docstring says.",
        f"// {from_tex} code points from the TeX file, {len(classes)} after the overrides, "
        f"{len(ranges)} ranges.",
        "// Rows: first code point, last code point, class; sorted, disjoint, adjacent runs merged.",
    ]
    for first, last, cls in ranges:
        lines.append(f"{{0x{first:05X}, 0x{last:05X}, MathClass::{cls}}},")
    with open(out_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
