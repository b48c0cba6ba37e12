#!/usr/bin/env python3
"""Prints the include edges between the standard library's folders and the outside libraries
each folder's sources use, so that a split of the library can be planned and checked.

    scripts/library-edges.py [--both-ways]
    scripts/library-edges.py --parts [--check]

A folder is the first path part below `src/`, `include/runel/library/` or the generated
`gen/` headers (foundations, layout, text, ...); files directly below count as `(top)`. An edge
A -> B counts the includes in A's files of B's headers. --both-ways prints only the pairs of
folders that include each other.

--parts counts the same edges between the library's targets instead (PARTS below, which mirrors
the parts declared in compiler/runel-library's CMake files); with --check it fails when a part
includes a header of a part that it does not link, which also rules out edges both ways.
"""
import collections
import fnmatch
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent / "compiler" / "runel-library"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

# Outside headers by the library they belong to.
OUTSIDE = [
    ("ICU", re.compile(r"^unicode/")),
    ("HarfBuzz", re.compile(r"^hb[-.]")),
    ("oneTBB", re.compile(r"^(oneapi/)?tbb/")),
    ("lcms2", re.compile(r"^lcms2")),
    ("libpng", re.compile(r"^png\.h")),
    ("libjpeg", re.compile(r"^jpeglib\.h|^jerror\.h")),
    ("libwebp", re.compile(r"^webp/")),
    ("libexif", re.compile(r"^libexif/")),
    ("giflib", re.compile(r"^gif_lib\.h")),
    ("zlib", re.compile(r"^zlib\.h")),
    ("RE2", re.compile(r"^re2/")),
    ("absl", re.compile(r"^absl/")),
    ("fmt", re.compile(r"^fmt/")),
    ("libm (softm)", re.compile(r"softm")),
]


# The library's parts, lowest first: the paths (below src/ and include/runel/library/, without
# the suffix) of their sources and headers, and the parts each links. Everything else belongs to
# runel-library, which links all those below it.
CORE_NAME = "runel-library"
PARTS = [
    ("runel-library-base", [], [
        "diag", "file_error", "load_error", "loading/loaded_data", "foundations/bytes",
        "foundations/repr_float", "layout/abs", "layout/em", "layout/debug_float",
        "visualize/raster_format", "visualize/image/raster_format", "visualize/cmyk_transform",
        "visualize/rendering_intent"]),
    ("runel-fonts", ["runel-library-base"], ["text/font/*"]),
    ("runel-raster", ["runel-library-base"], [
        "visualize/image/codec*", "visualize/image/exif", "visualize/image/raster",
        "visualize/image/raster_cache", "visualize/raster", "visualize/image/pdf_raster",
        "visualize/pdf_raster"]),
    ("runel-cms", ["runel-library-base"], ["visualize/color_cmyk", "visualize/cmyk_profile"]),
    ("runel-regex", ["runel-library-base"], ["text/regex", "text/regex_syntax"]),
    ("runel-wasm", [], ["foundations/wasm_engine"]),
    # The table of cairo's functions, loaded on first use.
    ("runel-cairo", [], ["visualize/cairo_api"]),
    # Above the library: the curve's queries and the shapes' boxes, on cairo.
    ("runel-curve-geometry", [CORE_NAME, "runel-cairo"], ["visualize/curve_geometry", "visualize/shape_bbox"]),
    # Filtered SVG groups as pixels, on cairo.
    ("runel-svg-raster", [CORE_NAME, "runel-cairo"], ["visualize/svg/raster/*", "visualize/svg_raster"]),
]
CORE = CORE_NAME


def part_of_stem(stem: str) -> str:
    for name, _, patterns in PARTS:
        if any(fnmatch.fnmatchcase(stem, pattern) for pattern in patterns):
            return name
    return CORE


def library_path(path: pathlib.Path) -> tuple[str, ...] | None:
    """The path below `src/` or `include/runel/library/`, or None for other files."""
    rel = path.relative_to(ROOT).parts
    if rel[0] == "src":
        return rel[1:]
    if rel[:3] == ("include", "runel", "library"):
        return rel[3:]
    return None


def part_of_file(path: pathlib.Path) -> str | None:
    rest = library_path(path)
    if rest is None:
        return None
    return part_of_stem(str(pathlib.PurePosixPath(*rest).with_suffix("")))


def part_of_include(name: str) -> str | None:
    parts = name.split("/")
    if parts[:2] == ["runel", "library"]:
        if parts[2:3] == ["gen"]:
            return CORE
        return part_of_stem(str(pathlib.PurePosixPath(*parts[2:]).with_suffix("")))
    if (ROOT / "src" / name).exists():
        return part_of_stem(str(pathlib.PurePosixPath(name).with_suffix("")))
    return None


def links_of(part: str) -> list[str]:
    if part == CORE:
        # The library links every part that does not link it.
        return [name for name, _, _ in PARTS if CORE not in closure(name, expand_core=False)]
    return next(links for name, links, _ in PARTS if name == part)


def closure(part: str, expand_core: bool = True) -> set[str]:
    """The part and every part it links, directly or not."""
    seen = {part}
    todo = [part]
    while todo:
        current = todo.pop()
        if current == CORE and not expand_core and current != part:
            continue
        for link in links_of(current):
            if link not in seen:
                seen.add(link)
                todo.append(link)
    return seen


def parts_main(check: bool) -> int:
    edges: collections.Counter[tuple[str, str]] = collections.Counter()
    where: dict[tuple[str, str], str] = {}
    for path in ROOT.rglob("*"):
        if path.suffix not in (".h", ".cpp") or "tests" in path.parts:
            continue
        source = part_of_file(path)
        if source is None:
            continue
        for _, name in INCLUDE.findall(path.read_text(errors="replace")):
            target = part_of_include(name)
            if target is not None and target != source:
                edges[(source, target)] += 1
                where.setdefault((source, target), f"{path.relative_to(ROOT)} includes {name}")
    print("include edges between the library's parts (A -> B: includes of B's headers in A):")
    bad = 0
    for (a, b), count in sorted(edges.items()):
        wrong = b not in closure(a)
        bad += wrong
        mark = f"   NOT LINKED: {where[(a, b)]}" if wrong else ""
        print(f"  {a:>18} -> {b:<18} {count:4}{mark}")
    pairs = {tuple(sorted(k)) for k in edges if (k[1], k[0]) in edges}
    print(f"pairs of parts that include each other: {len(pairs)}")
    return 1 if check and (bad or pairs) else 0


def folder_of_file(path: pathlib.Path) -> str | None:
    rest = library_path(path)
    if rest is None:
        return None
    return rest[0] if len(rest) > 1 else "(top)"


def folder_of_include(name: str) -> str | None:
    parts = name.split("/")
    if parts[:2] == ["runel", "library"]:
        rest = parts[2:]
        if rest and rest[0] == "gen":
            rest = rest[1:]
        return rest[0] if len(rest) > 1 else "(top)"
    return None


def main() -> int:
    if "--parts" in sys.argv[1:]:
        return parts_main("--check" in sys.argv[1:])
    both_ways = "--both-ways" in sys.argv[1:]
    edges: collections.Counter[tuple[str, str]] = collections.Counter()
    outside: dict[str, collections.Counter[str]] = collections.defaultdict(collections.Counter)
    files = [p for p in ROOT.rglob("*") if p.suffix in (".h", ".cpp") and "tests" not in p.parts]
    for path in files:
        source = folder_of_file(path)
        if source is None:
            continue
        for quote, name in INCLUDE.findall(path.read_text(errors="replace")):
            target = folder_of_include(name)
            if target is None and quote == '"' and "/" in name:
                # A private header of src/, named from src/.
                target = name.split("/")[0] if (ROOT / "src" / name).exists() else None
            if target is not None and target != source:
                edges[(source, target)] += 1
                continue
            for library, pattern in OUTSIDE:
                if pattern.search(name):
                    outside[source][library] += 1

    shown = sorted(edges.items(), key=lambda e: (e[0][0], -e[1], e[0][1]))
    print("include edges between folders (A -> B: includes of B's headers in A):")
    for (a, b), count in shown:
        back = edges.get((b, a), 0)
        if both_ways and not back:
            continue
        mark = f"   (back: {back})" if back else ""
        print(f"  {a:>14} -> {b:<14} {count:4}{mark}")
    pairs = {tuple(sorted(k)) for k in edges if (k[1], k[0]) in edges}
    print(f"pairs of folders that include each other: {len(pairs)}")
    if not both_ways:
        print("\noutside libraries by folder (includes):")
        for folder in sorted(outside):
            used = ", ".join(f"{lib} {n}" for lib, n in sorted(outside[folder].items()))
            print(f"  {folder:>14}: {used}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
