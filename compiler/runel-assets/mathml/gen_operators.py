#!/usr/bin/env python3
"""Writes operators.def, the compact operator dictionary that MathML export reads.

    gen_operators.py operator_dictionary.txt operators.def

The input lists the operators of each category (operator_dictionary.txt says how). Each operator
becomes a key: code points below U+0320 as they are, the two-character operators U+0320 onwards in
their fixed order, U+2000 to U+2BFF less 0x1C00; plus the form times 4096. Runs of neighbouring
keys with one category become one range of at most 16 keys. The script refuses input whose range
counts, telling rows or inline-stretch list are not the dictionary's, so a damaged data file never
builds.
"""
import re
import sys
from pathlib import Path

FORMS = {'infix': 0, 'prefix': 1, 'postfix': 2}
# Two-character operators take the code points from U+0320 on, in this order.
PAIRS = ['!!', '!=', '&&', '**', '*=', '++', '+=', '--', '-=', '->', '//', '/=', ':=', '<=', '<>', '==',
         '>=', '||']
# (form, left, right, properties) -> category code; the code's low two bits are the form.
CATEGORIES = {
    ('infix', 5, 5, ('stretchy',)): 0,
    ('infix', 4, 4, ()): 4,
    ('infix', 3, 3, ()): 8,
    ('infix', 0, 0, ()): 12,
    ('prefix', 0, 0, ()): 1,
    ('prefix', 0, 0, ('stretchy', 'symmetric')): 5,
    ('prefix', 3, 3, ('largeop', 'symmetric')): 9,
    ('prefix', 3, 3, ('largeop', 'movablelimits', 'symmetric')): 13,
    ('postfix', 0, 0, ()): 2,
    ('postfix', 0, 0, ('stretchy', 'symmetric')): 6,
    ('postfix', 0, 0, ('stretchy',)): 10,
}
# Category code -> property row (the rows are listed in mathml.cpp).
ROW_OF = {0: 2, 1: 5, 2: 6, 4: 3, 5: 7, 6: 8, 8: 4, 9: 9, 10: 10, 12: 12, 13: 11}
RANGE_COUNTS = {'infix': 113, 'prefix': 61, 'postfix': 62}
TELLING = [('+', 'infix', 3), ('-', 'infix', 3), ('*', 'infix', 4), ('.', 'infix', 4), ('(', 'prefix', 7),
           (')', 'postfix', 8), ('!', 'postfix', 6), ('\u2192', 'infix', 2), ('\u2211', 'prefix', 11),
           ('\u222B', 'prefix', 9), ('\u2061', 'infix', 12), ('\u2062', 'infix', 12), ('=', 'infix', 0),
           ('\u2208', 'infix', 0)]
# The inline-stretch list: its length and its first and last members.
INLINE_COUNT = 244
INLINE_FIRST = [0x003D, 0x005E, 0x005F, 0x007E, 0x00AF, 0x02C6, 0x02C7, 0x02C9, 0x02CD, 0x02DC, 0x02F7,
                0x0302, 0x0332, 0x203E, 0x20D0]
INLINE_LAST = [0xFE35, 0xFE36, 0xFE37, 0xFE38]


def key_of(text):
    if text in PAIRS:
        return 0x320 + PAIRS.index(text)
    if len(text) != 1:
        return None
    c = ord(text)
    if c < 0x320:
        return c
    if 0x2000 <= c <= 0x2BFF:
        return c - 0x1C00
    return None


def operators(token):
    """The operator texts a token names: a quoted pair, a code point or a run of them."""
    if token.startswith('"'):
        if not (token.endswith('"') and token[1:-1] in PAIRS):
            raise ValueError(f'not a two-character operator: {token}')
        return [token[1:-1]]
    m = re.fullmatch(r'U\+([0-9A-F]{4,6})(?:\.\.U\+([0-9A-F]{4,6}))?', token)
    if not m:
        raise ValueError(f'cannot read {token!r}')
    first = int(m.group(1), 16)
    last = int(m.group(2), 16) if m.group(2) else first
    if last < first:
        raise ValueError(f'empty run {token}')
    return [chr(c) for c in range(first, last + 1)]


def read(path):
    """The keyed entries (key, category code, form) and the inline-stretch code points."""
    keyed, inline = {}, []
    section = None
    for number, line in enumerate(Path(path).read_text(encoding='utf-8').splitlines(), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        where = f'{path}:{number}'
        m = re.fullmatch(r'\[(.*)\]', line)
        if m:
            words = m.group(1).split()
            if words == ['stretch', 'inline']:
                section = 'inline'
                continue
            if len(words) < 3 or words[0] not in FORMS:
                raise SystemExit(f'{where}: unknown section [{m.group(1)}]')
            code = CATEGORIES.get((words[0], int(words[1]), int(words[2]), tuple(sorted(words[3:]))))
            if code is None:
                raise SystemExit(f'{where}: no category has [{m.group(1)}]')
            section = (words[0], code)
            continue
        if section is None:
            raise SystemExit(f'{where}: operators before any section')
        for token in line.split():
            try:
                texts = operators(token)
            except ValueError as error:
                raise SystemExit(f'{where}: {error}')
            for text in texts:
                if section == 'inline':
                    inline.append(ord(text))
                    continue
                form, code = section
                key = key_of(text)
                if key is None:
                    raise SystemExit(f'{where}: {token} has no key')
                key += FORMS[form] * 4096
                if key in keyed:
                    raise SystemExit(f'{where}: {token} {form} is listed twice')
                keyed[key] = (code, form)
    return keyed, inline


def ranges(keyed):
    out = []
    for key in sorted(keyed):
        code, form = keyed[key]
        last = out[-1] if out else None
        if last and last[1] == code and last[0] + last[2] + 1 == key and last[2] < 15:
            last[2] += 1
        else:
            out.append([key, code, 0, form])
    return out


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


def inline_problems(inline):
    # Kept as written: a code point out of order or listed twice is a damaged line, not one to sort.
    problems = []
    for before, after in zip(inline, inline[1:]):
        if after <= before:
            problems.append(f'inline-stretch list: U+{after:04X} after U+{before:04X}, not in ascending order')
    if any(c >= 0x10000 for c in inline):
        problems.append('the inline-stretch list holds code points from U+10000 on; the lookup has those')
    if len(inline) != INLINE_COUNT:
        problems.append(f'inline-stretch list: {len(inline)} code points, the dictionary has {INLINE_COUNT}')
    if inline[:len(INLINE_FIRST)] != INLINE_FIRST or inline[-len(INLINE_LAST):] != INLINE_LAST:
        problems.append('inline-stretch list: does not start U+003D U+005E ... U+20D0 and end U+FE35 ... U+FE38')
    return problems


def main():
    if len(sys.argv) != 3:
        raise SystemExit('usage: gen_operators.py operator_dictionary.txt operators.def')
    keyed, inline = read(sys.argv[1])
    entries = ranges(keyed)
    counts = {form: sum(1 for e in entries if e[3] == form) for form in FORMS}
    problems = [f'{form} ranges: {counts[form]}, the dictionary has {n}'
                for form, n in RANGE_COUNTS.items() if counts[form] != n]
    for text, form, row in TELLING:
        got = lookup(entries, text, form)
        if got != row:
            problems.append(f'U+{ord(text[0]):04X} {form}: row {got}, the dictionary gives {row}')
    problems += inline_problems(inline)
    if problems:
        for message in problems:
            print(f'gen_operators: {message}', file=sys.stderr)
        raise SystemExit(1)

    lines = [
        f'// Generated by gen_operators.py from {Path(sys.argv[1]).name}; edit that file.',
        f'// {counts["infix"]} infix, {counts["prefix"]} prefix, {counts["postfix"]} postfix ranges;'
        f' {len(inline)} inline-stretch code points.',
        '#if defined(RUNEL_MATHML_RANGE)',
    ]
    lines += [f'RUNEL_MATHML_RANGE(0x{start:04X}, 0x{code << 4 | extra:02X})' for start, code, extra, _ in entries]
    lines += ['#endif', '#if defined(RUNEL_MATHML_INLINE_STRETCH)']
    lines += [f'RUNEL_MATHML_INLINE_STRETCH(0x{c:04X})' for c in inline]
    lines += ['#endif', '#undef RUNEL_MATHML_RANGE', '#undef RUNEL_MATHML_INLINE_STRETCH']
    text = '\n'.join(lines) + '\n'
    out = Path(sys.argv[2])
    # Left alone when unchanged, so that a rerun rebuilds nothing.
    if not out.exists() or out.read_text() != text:
        out.write_text(text)


if __name__ == '__main__':
    main()
