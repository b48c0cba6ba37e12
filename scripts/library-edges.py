#!/usr/bin/env python3
"""Prints the include edges between the standard library's folders and the outside libraries
each folder's sources use, so that a split of the library can be planned and checked.

    scripts/library-edges.py [--both-ways]
    scripts/library-edges.py --parts [--check]
    scripts/library-edges.py --check [EVALUATOR_TESTS]

A folder is the first path part below `src/`, `include/runel/library/` or the generated
`gen/` headers (foundations, layout, text, ...); files directly below count as `(top)`. An edge
A -> B counts the includes in A's files of B's headers. --both-ways prints only the pairs of
folders that include each other.

--parts counts the same edges between the library's targets instead (PARTS below, which mirrors
the parts declared in compiler/runel-library's CMake files); with --check it fails when a part
includes a header of a part that it does not link, which also rules out edges both ways.

--check is the test that `make test` runs: it fails when more pairs of folders include each other
than MAX_PAIRS_BOTH_WAYS, when a part includes a header of a part it does not link, when PARTS
names other parts than the CMake files declare, or when the given binary (the evaluator's tests)
links an image, colour, XML or YAML library. Lower the figure when a change removes pairs; a change
that adds one breaks an include cycle elsewhere or moves the header.
"""
import collections
import fnmatch
import pathlib
import re
import subprocess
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
        "diag", "file_error", "load_error", "part_slot", "loading/loaded_data", "foundations/bytes",
        "foundations/repr_float", "layout/abs", "layout/em", "layout/debug_float",
        "visualize/raster_format", "visualize/image/raster_format", "visualize/raster",
        "visualize/image/raster_record", "visualize/cmyk_transform", "visualize/rendering_intent"]),
    ("runel-fonts", ["runel-library-base"], ["text/font/*"]),
    ("runel-raster", ["runel-library-base"], [
        "visualize/image/codec*", "visualize/image/exif", "visualize/image/raster",
        "visualize/image/raster_cache", "visualize/image/pdf_raster", "visualize/pdf_raster"]),
    ("runel-cms", ["runel-library-base"], ["visualize/color_cmyk", "visualize/cmyk_profile"]),
    ("runel-regex", ["runel-library-base"], ["text/regex", "text/regex_syntax"]),
    ("runel-wasm", [], ["foundations/wasm_engine"]),
    # The table of cairo's functions, loaded on first use.
    ("runel-cairo", [], ["visualize/cairo_api"]),
    # Above the library: the curve's queries and the shapes' boxes, on cairo.
    ("runel-curve-geometry", [CORE_NAME, "runel-cairo"], ["visualize/curve_geometry", "visualize/shape_bbox"]),
    # Filtered SVG groups as pixels, on cairo.
    ("runel-svg-raster", [CORE_NAME, "runel-cairo"], ["visualize/svg/raster/*", "visualize/svg_raster"]),
    # Above the library too, each filling a slot of it (part_slot.h): their sources only, where the
    # header they share with the library declares the slot.
    ("runel-data-loaders", [CORE_NAME], [
        "loading/cbor.cpp", "loading/codecs.cpp", "loading/csv.cpp", "loading/json.cpp", "loading/toml.cpp",
        "loading/value_data", "loading/xml.cpp", "loading/yaml.cpp"]),
    ("runel-svg-reader", [CORE_NAME], ["visualize/svg/parse.cpp", "visualize/svg/xml"]),
    ("runel-pdf-images", [CORE_NAME], ["visualize/image/pdf_qpdf.cpp"]),
    ("runel-citations", [CORE_NAME], [
        "model/cite_content", "model/csl_styles.cpp", "model/loaded_bibliography.cpp", "model/works.cpp"]),
    ("runel-raw-highlight", [CORE_NAME], ["text/raw_highlight.cpp", "text/raw_load.cpp"]),
]
CORE = CORE_NAME

# The most pairs of folders that may include each other.
MAX_PAIRS_BOTH_WAYS = 22

# Libraries the evaluator's tests must not link: they evaluate without decoding images, managing
# colour or reading XML, YAML or PDF files (the library's parts do that, above it).
NOT_FOR_THE_EVALUATOR = re.compile(
    r"^lib(png|jpeg|turbojpeg|webp|webpdemux|gif|exif|qpdf|lcms2|expat|yaml|fyaml|xml2)(\d|[.-])")


def part_of_stem(stem: str, suffix: str = ".h") -> str:
    """The part of a library path without its suffix; a pattern with a suffix matches only files
    with that suffix."""
    for name, _, patterns in PARTS:
        for pattern in patterns:
            if pattern.endswith((".cpp", ".h")):
                if fnmatch.fnmatchcase(stem + suffix, pattern):
                    return name
            elif fnmatch.fnmatchcase(stem, pattern):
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
    return part_of_stem(str(pathlib.PurePosixPath(*rest).with_suffix("")), path.suffix)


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


def folder_edges() -> tuple[collections.Counter, dict]:
    """The include edges between folders, and the outside libraries each folder's sources use."""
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
    return edges, outside


def both_ways_pairs(edges: collections.Counter) -> set[tuple[str, str]]:
    return {tuple(sorted(k)) for k in edges if (k[1], k[0]) in edges}


def needed_libraries(binary: str) -> tuple[list[str], dict[str, str]]:
    """The binary's own NEEDED entries, and every library ldd loads for it with its path."""
    dynamic = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    loaded = {}
    for line in subprocess.run(["ldd", binary], capture_output=True, text=True, check=True).stdout.splitlines():
        match = re.match(r"\s*(\S+) => (\S+)", line)
        if match:
            loaded[match.group(1)] = match.group(2)
    return needed, loaded


def check_links(binary: str) -> int:
    """Fails on a forbidden library that the binary links itself. One that only a library it links
    loads in turn (FreeType, under HarfBuzz, loads libpng) is named but not counted: nothing of ours
    calls it."""
    needed, loaded = needed_libraries(binary)
    bad = 0
    for name in sorted(loaded):
        if not NOT_FOR_THE_EVALUATOR.match(name):
            continue
        if name in needed:
            print(f"the evaluator's tests link {name}")
            bad += 1
            continue
        through = [lib for lib in needed if lib in loaded and name in needed_libraries(loaded[lib])[1]]
        print(f"note: {name} is loaded only by what the evaluator's tests link ({', '.join(through)})")
    print(f"libraries the evaluator's tests link: {len(needed)}, none of them an image, colour, XML or YAML one"
          if not bad else f"{bad} image, colour, XML or YAML libraries linked by the evaluator's tests")
    return 1 if bad else 0


def cmake_parts() -> set[str]:
    """The parts that the library's CMake files declare."""
    declared = set()
    for path in [ROOT / "CMakeLists.txt", *sorted((ROOT / "cmake").glob("*.cmake"))]:
        declared.update(re.findall(r"^\s*runel_package_part\((\S+)", path.read_text(), re.M))
    return declared


def check_main(binary: str | None) -> int:
    failed = parts_main(check=True)
    listed = {name for name, _, _ in PARTS}
    declared = cmake_parts()
    if listed != declared:
        print(f"PARTS and the CMake parts differ: only in PARTS {sorted(listed - declared)}, "
              f"only in CMake {sorted(declared - listed)}")
        failed = 1
    pairs = both_ways_pairs(folder_edges()[0])
    if len(pairs) > MAX_PAIRS_BOTH_WAYS:
        print(f"pairs of folders that include each other: {len(pairs)}, more than {MAX_PAIRS_BOTH_WAYS}")
        failed = 1
    else:
        print(f"pairs of folders that include each other: {len(pairs)} (at most {MAX_PAIRS_BOTH_WAYS})")
    if binary is not None:
        failed |= check_links(binary)
    return failed


def main() -> int:
    args = sys.argv[1:]
    if "--parts" in args:
        return parts_main("--check" in args)
    if "--check" in args:
        rest = [a for a in args if a != "--check"]
        return check_main(rest[0] if rest else None)
    both_ways = "--both-ways" in args
    edges, outside = folder_edges()
    shown = sorted(edges.items(), key=lambda e: (e[0][0], -e[1], e[0][1]))
    print("include edges between folders (A -> B: includes of B's headers in A):")
    for (a, b), count in shown:
        back = edges.get((b, a), 0)
        if both_ways and not back:
            continue
        mark = f"   (back: {back})" if back else ""
        print(f"  {a:>14} -> {b:<14} {count:4}{mark}")
    pairs = both_ways_pairs(edges)
    print(f"pairs of folders that include each other: {len(pairs)}")
    if not both_ways:
        print("\noutside libraries by folder (includes):")
        for folder in sorted(outside):
            used = ", ".join(f"{lib} {n}" for lib, n in sorted(outside[folder].items()))
            print(f"  {folder:>14}: {used}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
