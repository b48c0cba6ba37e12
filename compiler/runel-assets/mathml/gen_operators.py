#!/usr/bin/env python3
"""Writes operators.def, the compact operator dictionary that MathML export reads.

Input: the MathML 3 operator dictionary as MathJax ships it (npm mathjax-full 3.2.2, Apache-2.0,
ts/core/MmlTree/OperatorDictionary.ts) and, for which operators stretch along the text line, the
horizontal delimiters of its TeX font (ts/output/common/fonts/tex/delimiters.ts):

    npm pack mathjax-full@3.2.2 && tar xzf mathjax-full-3.2.2.tgz
    gen_operators.py package/ts > operators.def

Each entry is mapped onto the property rows of the compact form by its form, spacing and
properties; entries equal to the default row are left out, and runs of neighbouring keys with one
category become one range of at most 16 keys. The script checks the counts and the rows that tell
the mapping apart and reports on stderr where they differ; it never bends the data to fit.
"""
import re
import sys
from pathlib import Path

FORMS = {'infix': 0, 'prefix': 1, 'postfix': 2}
# Two-character operators take the code points from U+0320 on, in this order.
PAIRS = ['!!', '!=', '&&', '**', '*=', '++', '+=', '--', '-=', '->', '//', '/=', ':=', '<=', '<>', '==',
         '>=', '||']
# Category code -> property row (the rows are listed in operator_info.cpp).
ROW_OF = {0: 2, 1: 5, 2: 6, 4: 3, 5: 7, 6: 8, 8: 4, 9: 9, 10: 10, 12: 12, 13: 11}
FENCES = [(0x28, 0x29), (0x5B, 0x5B), (0x5D, 0x5D), (0x7B, 0x7D), (0x331, 0x331), (0x2016, 0x2016),
          (0x2018, 0x2019), (0x201C, 0x201D), (0x2308, 0x230B), (0x2329, 0x232A), (0x2772, 0x2773),
          (0x27E6, 0x27EF), (0x2980, 0x2980), (0x2983, 0x2999), (0x29D8, 0x29DB), (0x29FC, 0x29FD)]


def parse_def(text, named):
    text = text.strip()
    m = re.fullmatch(r'MO\.(\w+)', text)
    if m:
        return named[m.group(1)]
    m = re.fullmatch(r'(?:OPDEF\(|\[)\s*(\d+),\s*(\d+)(?:,\s*TEXCLASS\.(\w+))?(?:,\s*(\{.*\}|null))?\s*[\)\]]', text)
    if not m:
        raise SystemExit(f'cannot read operator definition {text!r}')
    props = set(re.findall(r'(\w+):\s*true', m.group(4) or ''))
    return int(m.group(1)), int(m.group(2)), props


def unescape(key):
    return re.sub(r'\\u([0-9A-Fa-f]{4})', lambda m: chr(int(m.group(1), 16)), key).replace("\\'", "'").replace('\\\\', '\\')


# Where MathJax departs from the W3C table for TeX's sake: "." as \ldotp.
OVERRIDES = {('infix', '.'): (3, 3, set())}
# Stretching along the line without an accent entry or a horizontal TeX delimiter.
EXTRA_INLINE = [0x3D, 0x20D0, 0xFE35, 0xFE36]


def read_dictionary(path):
    source = path.read_text()
    named = {}
    for name, body in re.findall(r'^\s+(\w+):\s+(OPDEF\(.*\)),?\s*$', source, re.M):
        named[name] = parse_def(body, named)
    table = {form: {} for form in FORMS}
    form = None
    entry = re.compile(r"^\s+'((?:[^'\\]|\\.)+)':\s+(.*?),?\s*(?://.*)?$")
    for line in source[source.index('export const OPTABLE'):].splitlines():
        m = re.match(r'^\s+(prefix|postfix|infix): \{', line)
        if m:
            form = m.group(1)
            continue
        m = re.match(r"^OPTABLE\.(\w+)\['((?:[^'\\]|\\.)+)'\] = (.*);", line)
        if m:
            table[m.group(1)][unescape(m.group(2))] = parse_def(m.group(3), named)
            continue
        m = entry.match(line)
        if m and form:
            table[form][unescape(m.group(1))] = parse_def(m.group(2), named)
    for (form, text), value in OVERRIDES.items():
        table[form][text] = value
    return table


def category(form, lspace, rspace, props):
    """The category code of an entry, None where it equals the default row."""
    if form == 'infix':
        if 'stretchy' in props:
            return 0
        if lspace >= 5:
            return None
        return {4: 4, 3: 8, 0: 12}.get(lspace, 8 if lspace else 12)
    if form == 'prefix':
        if 'largeop' in props:
            return 13 if 'movablelimits' in props else 9
        if 'stretchy' in props:
            return 5
        return 1
    if 'stretchy' in props:
        return 6 if 'symmetric' in props else 10
    return 2


def key_of(text):
    if len(text) == 2 and text in PAIRS:
        return 0x320 + PAIRS.index(text)
    if len(text) != 1:
        return None
    c = ord(text)
    if c < 0x320:
        return c
    if 0x2000 <= c <= 0x2BFF:
        return c - 0x1C00
    return None


def ranges(table):
    keyed = []
    for form, entries in table.items():
        for text, (lspace, rspace, props) in entries.items():
            key = key_of(text)
            code = category(form, lspace, rspace, props)
            if key is None or code is None:
                continue
            keyed.append((key + FORMS[form] * 4096, code, form))
    keyed.sort()
    out = []
    for key, code, form in keyed:
        last = out[-1] if out else None
        if last and last[1] == code and last[0] + last[2] + 1 == key and last[2] < 15:
            last[2] += 1
        else:
            out.append([key, code, 0, form])
    return out


def inline_stretch(table, delimiters):
    points = set()
    for entries in table.values():
        for text, (lspace, rspace, props) in entries.items():
            if len(text) == 1 and 'accent' in props:
                points.add(ord(text))
    for c in re.findall(r'c: 0x([0-9A-Fa-f]+), dir: H', delimiters.read_text()):
        points.add(int(c, 16))
    points.update(EXTRA_INLINE)
    return sorted(p for p in points if p < 0x10000)


def lookup(entries, text, form):
    key = key_of(text)
    if key is None:
        return 0
    key += FORMS[form] * 4096
    best = None
    for start, code, extra, _ in entries:
        if start <= key:
            best = (start, code, extra)
    if not best or key > best[0] + best[2]:
        return 0
    return ROW_OF[best[1]]


def main():
    root = Path(sys.argv[1])
    table = read_dictionary(root / 'core/MmlTree/OperatorDictionary.ts')
    entries = ranges(table)
    inline = inline_stretch(table, root / 'output/common/fonts/tex/delimiters.ts')
    counts = {form: sum(1 for e in entries if e[3] == form) for form in FORMS}
    problems = []
    expect = {'infix': 113, 'prefix': 61, 'postfix': 62}
    for form, n in expect.items():
        if counts[form] != n:
            problems.append(f'{form} ranges: {counts[form]}, the compact dictionary has {n}')
    if len(inline) != 242:
        problems.append(f'inline-stretch code points below U+10000: {len(inline)}, the compact dictionary has 242')
    telling = [('+', 'infix', 3), ('-', 'infix', 3), ('*', 'infix', 4), ('.', 'infix', 4), ('(', 'prefix', 7),
               (')', 'postfix', 8), ('!', 'postfix', 6), ('\u2192', 'infix', 2), ('\u2211', 'prefix', 11),
               ('\u222B', 'prefix', 9), ('\u2061', 'infix', 12), ('\u2062', 'infix', 12), ('=', 'infix', 0),
               ('\u2208', 'infix', 0)]
    for text, form, row in telling:
        got = lookup(entries, text, form)
        if got != row:
            problems.append(f'U+{ord(text[0]):04X} {form}: row {got}, expected {row}')
    for c in [0x3D, 0x5E, 0x5F, 0x7E, 0xAF, 0x2C6, 0x2C7, 0x2C9, 0x2CD, 0x2DC, 0x2F7, 0x302, 0x332, 0x203E,
              0x20D0, 0xFE35, 0xFE36, 0xFE37, 0xFE38]:
        if c not in inline:
            problems.append(f'U+{c:04X} is missing from the inline-stretch list')
    for message in problems:
        print(f'gen_operators: {message}', file=sys.stderr)

    print('// Generated by gen_operators.py from mathjax-full 3.2.2 (Apache-2.0):')
    print('// ts/core/MmlTree/OperatorDictionary.ts and ts/output/common/fonts/tex/delimiters.ts.')
    print('// Edit the script, not this file.')
    print(f'// {counts["infix"]} infix, {counts["prefix"]} prefix, {counts["postfix"]} postfix ranges;'
          f' {len(inline)} inline-stretch code points.')
    print('#if defined(RUNEL_MATHML_RANGE)')
    for start, code, extra, form in entries:
        print(f'RUNEL_MATHML_RANGE(0x{start:04X}, 0x{code << 4 | extra:02X})')
    print('#endif')
    print('#if defined(RUNEL_MATHML_INLINE_STRETCH)')
    for c in inline:
        print(f'RUNEL_MATHML_INLINE_STRETCH(0x{c:04X})')
    print('#endif')
    print('#undef RUNEL_MATHML_RANGE')
    print('#undef RUNEL_MATHML_INLINE_STRETCH')


if __name__ == '__main__':
    main()
