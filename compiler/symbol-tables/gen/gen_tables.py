#!/usr/bin/env python3
"""Generates the constant symbol tables from the plain-text data files.

Usage: gen_tables.py --out <dir> <data file>...

Each data file is one table, named after the file's stem (data/sym.txt is the table `sym`), and
the files together make the root table, so they must be given in byte order of their stems. The
output is <dir>/runel/symbol_tables/tables.gen.cpp, which defines the tables that
runel/symbol_tables/symbol_table.h declares and the precomputed variant choice that
src/variant_choice_data.h declares.

A data file holds one binding per line, in ascending byte order of names:

    name: text                          a symbol of one text
    name: mods text, mods text, ...     a symbol with variants, in their order; "(none)" is the
                                        variant without modifiers, names are joined by "."
    name: module                        a nested table, whose lines follow under "[name]"

A text is written as its characters, or as its code points ("U+27A1+U+FE0E"), which it must be when
it holds an ASCII character, a space or invisible character, a combining mark or a variation
selector. `[deprecated "message"]` after a binding's name or a variant's text gives the warning
of using it. Each table, nested ones included, states its sizes on one line:

    @count bindings=299 single=169 variants=128 modules=2 entries=990

Lines that start with "#" and empty lines are ignored. Any fault stops the generator with the
file and line and a non-zero exit, which fails the build.
"""

import argparse
import os
import re
import sys
import unicodedata

MODIFIERS = re.compile(r"[a-z]+(\.[a-z]+)*\Z")
CODE_POINTS = re.compile(r"U\+[0-9A-F]{4,5}(\+U\+[0-9A-F]{4,5})*\Z")
DEPRECATED = re.compile(r' \[deprecated "([^"]+)"\]')
HEADER = re.compile(r"([A-Za-z]+)( \[deprecated \"([^\"]+)\"\])?: (.*)\Z")
COUNT_KEYS = ("bindings", "single", "variants", "modules", "entries")


class DataError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}")


def needs_code_points(c):
    """Whether a character is written as its code point: it would be unreadable or invisible."""
    if ord(c) < 0x80:
        return True
    if 0xFE00 <= ord(c) <= 0xFE0F or 0xE0100 <= ord(c) <= 0xE01EF:
        return True
    return unicodedata.category(c) in ("Zs", "Zl", "Zp", "Cc", "Cf", "Mn", "Mc", "Me")


def parse_text(raw, fail):
    if "U+" in raw or "\\" in raw:
        if not CODE_POINTS.match(raw):
            fail(f"unknown escape in text `{raw}`; write code points as U+XXXX joined by \"+\"")
        points = [int(digits, 16) for digits in raw.replace("U+", "").split("+")]
        for p in points:
            if p > 0x10FFFF or 0xD800 <= p <= 0xDFFF:
                fail(f"U+{p:04X} is not a character")
        return "".join(chr(p) for p in points)
    if not raw:
        fail("empty text")
    for c in raw:
        if needs_code_points(c):
            fail(f"text `{raw}` holds U+{ord(c):04X}, which only code points may show")
    return raw


class Table:
    def __init__(self, name, line):
        self.name = name
        self.line = line  # where its lines start
        self.bindings = []  # (name, kind, text / variants / line of a module, deprecation)
        self.count = None  # (line, {key: number})


def split_deprecation(raw):
    match = DEPRECATED.search(raw)
    if not match or match.end() != len(raw):
        return raw, None
    return raw[: match.start()], match.group(1)


def split_items(body):
    """The variants of a line: split at ", " outside the quotes of a deprecation message."""
    items, start, quoted = [], 0, False
    for i, c in enumerate(body):
        if c == '"':
            quoted = not quoted
        elif not quoted and body.startswith(", ", i):
            items.append(body[start:i])
            start = i + 2
    items.append(body[start:])
    return items


def parse_variants(body, fail):
    variants = []
    for item in split_items(body):
        item, deprecation = split_deprecation(item)
        parts = item.split(" ")
        if len(parts) != 2:
            fail(f"expected `modifiers text` in `{item}`")
        modifiers, text = parts
        if modifiers == "(none)":
            modifiers = ""
        elif not MODIFIERS.match(modifiers):
            fail(f"modifiers `{modifiers}` are not lower-case names joined by \".\"")
        variants.append((modifiers, parse_text(text, fail), deprecation))
    sets = [m for m, _, _ in variants]
    for i, m in enumerate(sets):
        if m in sets[:i]:
            fail(f"the modifiers `{m or '(none)'}` repeat")
    if "" in sets[1:]:
        fail("the variant without modifiers must come first")
    if len(variants) == 1 and not sets[0]:
        fail("a single variant without modifiers is a text")
    return variants


def parse_file(path):
    stem = os.path.basename(path)
    stem = stem[: stem.index(".")] if "." in stem else stem
    root = Table(stem, 1)
    tables = [root]
    current = root
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        def fail(message, number=number):
            raise DataError(path, number, message)

        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            declared = [b for b in root.bindings if b[0] == name and b[1] == "module"]
            if not declared:
                fail(f"no binding `{name}: module` comes before this table")
            if any(t.name == name for t in tables[1:]):
                fail(f"the table `{name}` repeats")
            current = Table(name, number)
            tables.append(current)
            continue
        if line.startswith("@count"):
            if current.count:
                fail("a second @count for this table")
            fields = dict(re.findall(r"(\w+)=(\d+)", line))
            if sorted(fields) != sorted(COUNT_KEYS) or len(line.split()) != len(COUNT_KEYS) + 1:
                fail("@count takes " + " ".join(k + "=N" for k in COUNT_KEYS))
            current.count = (number, {k: int(v) for k, v in fields.items()})
            continue
        match = HEADER.match(line)
        if not match:
            fail("expected `name: definition` with a name of ASCII letters")
        name, _, deprecation, body = match.groups()
        previous = current.bindings[-1][0] if current.bindings else None
        if previous is not None:
            if name == previous or any(b[0] == name for b in current.bindings):
                fail(f"the name `{name}` repeats")
            if name.encode() < previous.encode():
                fail(f"`{name}` is out of byte order: it must come before `{previous}`")
        if body == "module":
            if current is not root:
                fail("tables nest only one level deep")
            current.bindings.append((name, "module", number, deprecation))
        elif " " in body:
            current.bindings.append((name, "variants", parse_variants(body, fail), deprecation))
        else:
            current.bindings.append((name, "single", parse_text(body, fail), deprecation))

    for table in tables:
        for name, kind, line, _ in table.bindings:
            if kind == "module" and not any(t.name == name for t in tables[1:]):
                raise DataError(path, line, f"the module `{name}` has no table `[{name}]`")
        if not table.count:
            raise DataError(path, table.line, f"the table `{table.name}` has no @count line")
        line, expected = table.count
        actual = {
            "bindings": len(table.bindings),
            "single": sum(1 for b in table.bindings if b[1] == "single"),
            "variants": sum(1 for b in table.bindings if b[1] == "variants"),
            "modules": sum(1 for b in table.bindings if b[1] == "module"),
            "entries": sum(len(b[2]) for b in table.bindings if b[1] == "variants"),
        }
        for key in COUNT_KEYS:
            if actual[key] != expected[key]:
                raise DataError(path, line, f"the table `{table.name}` has {key}={actual[key]}, not {expected[key]}")
    return tables


def cpp_string(text):
    """A C++ literal: the characters as written where they read well, byte escapes otherwise."""
    if any(needs_code_points(c) for c in text):
        return '"' + "".join(f"\\x{b:02X}" for b in text.encode()) + '"'
    return '"' + text + '"'


def optional_text(text):
    return "std::nullopt" if text is None else cpp_string(text)


def identifier(*names):
    return "k" + "".join(n[:1].upper() + n[1:] for n in names)


def best_variant(sets, applied):
    """The index of the first variant with every applied name and the best (matching, total)."""
    best = None
    for i, names in enumerate(sets):
        if not all(a in names for a in applied):
            continue
        score = (sum(1 for n in names if n in applied), -len(names))
        if best is None or score > best[1]:
            best = (i, score)
    return best[0]


def choice_states(list_):
    """The choice of one variant list: every set of names some variant has, the best variant for
    it and its steps (adding a name already in the set stays), the empty set first."""
    sets = [m.split(".") if m else [] for m, _, _ in list_]
    names = sorted({n for s in sets for n in s}, key=str.encode)
    reachable = set()
    for s in sets:
        distinct = sorted(set(s), key=str.encode)
        for mask in range(1 << len(distinct)):
            reachable.add(frozenset(n for bit, n in enumerate(distinct) if mask >> bit & 1))
    order = sorted(reachable, key=lambda r: (len(r), sorted(n.encode() for n in r)))
    number = {r: i for i, r in enumerate(order)}
    states = []
    for r in order:
        steps = [(id_, number[r | {n}]) for id_, n in enumerate(names) if r | {n} in number]
        states.append((best_variant(sets, r), steps))
    return names, states


def generate_choice(lists):
    """The choice data of every variant list, given as (pool offset, list) in pool order."""
    out = []
    all_names, all_states, all_steps = [], [], []
    roots = {}
    for offset, list_ in lists:
        names, states = choice_states(list_)
        base = len(all_states)
        roots[offset] = (base, len(list_))
        first_name = len(all_names)
        all_names.extend(names)
        for best, steps in states:
            all_states.append((first_name, len(all_steps), len(steps), best))
            all_steps.extend((base + target, id_) for id_, target in steps)
    out.append("")
    out.append("constexpr std::string_view kChoiceNames[] = {")
    out.extend(f'    "{n}",' for n in all_names)
    out.append("};")
    out.append("")
    out.append("constexpr ChoiceState kChoiceStates[] = {")
    out.extend(f"    {{{a}, {b}, {c}, {d}}}," for a, b, c, d in all_states)
    out.append("};")
    out.append("")
    out.append("constexpr ChoiceStep kChoiceSteps[] = {")
    out.extend(f"    {{{target}, {id_}}}," for target, id_ in all_steps)
    out.append("};")
    out.append("")
    out.append("// Per pool offset: the empty set's state of the list that starts there, and its size.")
    out.append("constexpr ChoiceRoot kChoiceRoots[] = {")
    pool_size = sum(len(l) for _, l in lists)
    for offset in range(pool_size):
        state, size = roots.get(offset, ("kNoChoice", 0))
        out.append(f"    {{{state}, {size}}},")
    out.append("};")
    return out


def generate(files):
    out = []
    roots = []
    for path in files:
        roots.append((path, parse_file(path)))
    stems = [tables[0].name for _, tables in roots]
    for i in range(1, len(stems)):
        if stems[i].encode() <= stems[i - 1].encode():
            raise DataError(files[i], 1, f"the table `{stems[i]}` must be given before `{stems[i - 1]}`, once")

    names = ", ".join("data/" + os.path.basename(p) for p in files)
    out.append(f"// Generated by gen_tables.py from {names}; edit those files.")
    out.append('#include "runel/symbol_tables/symbol_table.h"')
    out.append('#include "variant_choice_data.h"')
    out.append("")
    out.append("namespace runel::symbol_tables {")
    out.append("namespace {")
    out.append("")
    out.append("using Text = std::string_view;")
    out.append("using Variants = std::span<const VariantEntry>;")

    # Every variant list lives in one pool, so a list's offset in it names its choice data.
    lists = []
    pool = ["", "constexpr VariantEntry kPool[] = {"]
    for _, tables in roots:
        top = tables[0].name
        for table in tables[1:] + tables[:1]:
            for name, kind, list_, _ in table.bindings:
                if kind != "variants":
                    continue
                path_names = [top] if table is tables[0] else [top, table.name]
                lists.append((sum(len(l) for _, l in lists), list_))
                pool.append(f"    // {'.'.join(path_names[1:] + [name])}")
                for modifiers, text, deprecation in list_:
                    pool.append(f'    {{ModifierSet("{modifiers}"), {cpp_string(text)}, {optional_text(deprecation)}}},')
    pool.append("};")
    out.extend(pool)

    next_list = 0
    for _, tables in roots:
        top = tables[0].name
        # Nested tables first, so that the top level can name them.
        for table in tables[1:] + tables[:1]:
            path_names = [top] if table is tables[0] else [top, table.name]
            bindings = identifier(*path_names) + "Bindings"
            out.append("")
            out.append(f"constexpr TableBinding {bindings}[] = {{")
            for name, kind, payload, deprecation in table.bindings:
                if kind == "single":
                    definition = f"Text({cpp_string(payload)})"
                elif kind == "variants":
                    definition = f"Variants(kPool + {lists[next_list][0]}, {len(payload)})"
                    next_list += 1
                else:
                    definition = f"SymbolTable({identifier(top, name)}Bindings)"
                out.append(f'    {{"{name}", {definition}, {optional_text(deprecation)}}},')
            out.append("};")
    out.append("")
    out.append("constexpr TableBinding kRootBindings[] = {")
    for stem in stems:
        out.append(f'    {{"{stem}", SymbolTable({identifier(stem)}Bindings), std::nullopt}},')
    out.append("};")
    out.append("")
    out.extend(generate_choice(lists))
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("constinit const SymbolTable kRoot(kRootBindings);")
    for stem in stems:
        out.append(f"constinit const SymbolTable {identifier(stem)}({identifier(stem)}Bindings);")
    out.append("constinit const ChoiceData kChoice{kPool, kChoiceNames, kChoiceStates, kChoiceSteps, kChoiceRoots};")
    out.append("")
    out.append("}  // namespace runel::symbol_tables")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True, help="the folder that receives runel/symbol_tables/")
    parser.add_argument("files", nargs="+", help="the data files, in byte order of their stems")
    args = parser.parse_args()
    try:
        text = generate(args.files)
    except DataError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    target = os.path.join(args.out, "runel", "symbol_tables", "tables.gen.cpp")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
