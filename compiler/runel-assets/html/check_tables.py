#!/usr/bin/env python3
"""Checks the HTML tag tables against the counts and relations realization relies on.

Usage: check_tables.py TAG_DISPLAY_DEF TAG_CATEGORIES_H
The display kinds are numbered as the header's enumeration lists them.
"""

import collections
import re
import sys

# Tags per display kind number; every other kind has none.
KIND_COUNTS = {0: 39, 1: 42, 21: 11, 22: 6, 14: 3, 13: 2,
               **{k: 1 for k in (5, 8, 9, 10, 11, 12, 15, 16, 17, 19, 20, 23, 26)}}
# Tags of the paragraph list per display kind.
LISTED_COUNTS = {1: 40, 22: 6, 21: 6, 8: 1, 20: 1, 26: 1}
KIND_NONE = 21
# The one tag outside kind 0 whose neighbouring spaces collapse.
EXTRA_COLLAPSING = "br"


def fail(message):
    print(f"check_tables.py: {message}", file=sys.stderr)
    sys.exit(1)


def kinds_of(header):
    text = open(header, encoding="utf-8").read()
    m = re.search(r"enum Kind : uint8_t \{([^}]*)\}", text)
    if not m:
        fail(f"{header}: no Display::Kind enumeration")
    names = [n.strip() for n in m.group(1).split(",") if n.strip()]
    if len(names) != 28:
        fail(f"{header}: {len(names)} display kinds, not 28")
    return {name: i for i, name in enumerate(names)}


def main():
    def_path, header = sys.argv[1:3]
    kinds = kinds_of(header)
    rows = []
    for line in open(def_path, encoding="utf-8"):
        m = re.fullmatch(r'RUNEL_HTML_TAG\("([a-z0-9]+)", (\w+), (true|false)\)\n?', line)
        if m:
            if m.group(2) not in kinds:
                fail(f"unknown kind {m.group(2)}")
            rows.append((m.group(1), kinds[m.group(2)], m.group(3) == "true"))
        elif line.startswith("RUNEL_HTML_TAG"):
            fail(f"unreadable row: {line.strip()}")
    tags = [r[0] for r in rows]
    if len(rows) != 116 or len(set(tags)) != 116:
        fail(f"{len(rows)} rows, {len(set(tags))} distinct tags; 116 expected")
    if tags != sorted(tags):
        fail("rows are not sorted by tag")
    per_kind = collections.Counter(r[1] for r in rows)
    if dict(per_kind) != KIND_COUNTS:
        fail(f"tags per kind {dict(sorted(per_kind.items()))}")
    listed = collections.Counter(r[1] for r in rows if r[2])
    if sum(listed.values()) != 55 or dict(listed) != LISTED_COUNTS:
        fail(f"paragraph list per kind {dict(sorted(listed.items()))}")
    extra = [r for r in rows if r[0] == EXTRA_COLLAPSING]
    if not extra or extra[0][1] != 1 or not extra[0][2]:
        fail(f"{EXTRA_COLLAPSING} must be an inline tag of the paragraph list")
    grouped = sum(1 for r in rows if r[2] and r[1] != KIND_NONE)
    if grouped != 49:
        fail(f"{grouped} tags group into paragraphs, not 49")


if __name__ == "__main__":
    main()
