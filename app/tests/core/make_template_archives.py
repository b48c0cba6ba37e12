#!/usr/bin/env python3
"""Writes the registry archives the template store's tests serve: one good template, a library,
and archives whose odd members the store must refuse. Usage: make_template_archives.py OUT_DIR"""
import io
import os
import sys
import tarfile

MANIFEST = b'[package]\nname = "%s"\nversion = "%s"\n'


def member(archive, name, data=b"", kind=tarfile.REGTYPE, link=""):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.linkname = link
    info.mtime = 0
    info.mode = 0o755 if kind == tarfile.DIRTYPE else 0o644
    if kind == tarfile.REGTYPE:
        info.size = len(data)
        archive.addfile(info, io.BytesIO(data))
    else:
        archive.addfile(info)


def template(archive, name, version="1.0.0"):
    member(archive, "runel.toml", MANIFEST % (name.encode(), version.encode()))
    member(archive, "lib.rnl", b"#let greet = [Hello]\n")
    member(archive, "template", kind=tarfile.DIRTYPE)
    member(archive, "template/main.rnl",
           b'#import "@preview/%s:%s": greet\n#greet\n' % (name.encode(), version.encode()))


def write(out, file, fill):
    with tarfile.open(os.path.join(out, file), "w:gz", format=tarfile.GNU_FORMAT) as archive:
        fill(archive)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write(out, "good.tar.gz", lambda a: (template(a, "good-cv"), member(a, "thumbnail.png", b"not drawn")))
    write(out, "plain.tar.gz", lambda a: template(a, "plain-cv"))
    write(out, "library.tar.gz", lambda a: (member(a, "runel.toml", MANIFEST % (b"lib", b"1.0.0")),
                                           member(a, "lib.rnl", b"#let x = 1\n")))
    odd = {
        "link-out": lambda a: member(a, "template/etc", kind=tarfile.SYMTYPE, link="/etc"),
        "hard-link": lambda a: member(a, "template/passwd", kind=tarfile.LNKTYPE, link="runel.toml"),
        "dot-dot": lambda a: member(a, "../x", b"outside"),
        "absolute": lambda a: member(a, "/tmp/vorel-template-absolute", b"outside"),
        "fifo": lambda a: member(a, "template/pipe", kind=tarfile.FIFOTYPE),
        "many": lambda a: [member(a, "template/f%05d" % i) for i in range(20001 - 4)],
    }
    for name, extra in odd.items():
        write(out, name + ".tar.gz", lambda a, extra=extra: (template(a, "odd"), extra(a)))
    # Two MiB of zeros, a few kilobytes packed: over a small size limit, for the bomb test.
    write(out, "zeros.tar.gz", lambda a: (template(a, "zeros"), member(a, "zeros", bytes(2 << 20))))


main()
