#!/usr/bin/env python3
"""Checks the built-in citation styles and locales and copies them, unchanged, into the build.

usage: check_styles.py STYLES_DEF LOCALES_DEF OWN_DIR DEBIAN_STYLES DEBIAN_LOCALES OUT_DIR

Every row of styles.def must name a file (ours in OWN_DIR, else Debian's) that parses as XML, is a
CSL style of version 1.0, independent (no independent-parent link), of class in-text or note, and,
for a title of kind `file`, whose <title> is the row's display title. Every locale must parse as a
CSL locale. The files land in OUT_DIR/styles and OUT_DIR/locales, where the assembler reads them.
"""
import os
import re
import shutil
import sys
import xml.etree.ElementTree as ET

CSL = "{http://purl.org/net/xbiblio/csl}"
STYLE_ROW = re.compile(r'^RUNEL_CSL_STYLE\((\w+), "([^"]+)", (own|file), "((?:[^"\\]|\\.)*)", (.*)\)$')
LOCALE_ROW = re.compile(r'^RUNEL_CSL_LOCALE\((\w+), "([^"]+)"\)$')


def rows(path, pattern):
    out = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("//"):
                continue
            m = pattern.match(line)
            if not m:
                sys.exit(f"{path}:{n}: malformed row")
            out.append((n, m.groups()))
    return out


def check_style(path, kind, title):
    root = ET.parse(path).getroot()
    if root.tag != CSL + "style":
        return "not a CSL style"
    if root.get("version") not in ("1.0", "1.0.1", "1.0.2"):
        return f"version {root.get('version')}"
    if root.get("class") not in ("in-text", "note"):
        return f"class {root.get('class')}"
    info = root.find(CSL + "info")
    if info is None:
        return "no <info>"
    if any(link.get("rel") == "independent-parent" for link in info.iter(CSL + "link")):
        return "a dependent style"
    if root.find(CSL + "citation") is None:
        return "no <citation>"
    found = info.findtext(CSL + "title")
    if kind == "file" and found != title.replace('\\"', '"'):
        return f"title {found!r} differs from the row's"
    return None


def main():
    styles_def, locales_def, own_dir, debian_styles, debian_locales, out_dir = sys.argv[1:7]
    errors = []
    os.makedirs(os.path.join(out_dir, "styles"), exist_ok=True)
    os.makedirs(os.path.join(out_dir, "locales"), exist_ok=True)
    for n, (_, file, kind, title, _) in rows(styles_def, STYLE_ROW):
        src = os.path.join(own_dir, file)
        if not os.path.exists(src):
            src = os.path.join(debian_styles, file)
        if not os.path.exists(src):
            errors.append(f"{styles_def}:{n}: {file} is missing: run scripts/install-deps.sh")
            continue
        try:
            problem = check_style(src, kind, title)
        except ET.ParseError as e:
            problem = f"does not parse: {e}"
        if problem:
            errors.append(f"{src}: {problem}")
            continue
        shutil.copyfile(src, os.path.join(out_dir, "styles", file))
    for n, (_, code) in rows(locales_def, LOCALE_ROW):
        src = os.path.join(debian_locales, f"locales-{code}.xml")
        try:
            root = ET.parse(src).getroot()
            if root.tag != CSL + "locale":
                errors.append(f"{src}: not a CSL locale")
                continue
        except (OSError, ET.ParseError) as e:
            errors.append(f"{locales_def}:{n}: {e}")
            continue
        shutil.copyfile(src, os.path.join(out_dir, "locales", f"locales-{code}.xml"))
    if errors:
        sys.exit("\n".join(errors))
    with open(os.path.join(out_dir, "checked.stamp"), "w") as f:
        f.write("checked\n")


if __name__ == "__main__":
    main()
