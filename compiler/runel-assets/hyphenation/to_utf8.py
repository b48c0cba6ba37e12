#!/usr/bin/env python3
"""Copies hyphenation pattern files to UTF-8: the first line names the file's character set.

Usage: to_utf8.py SOURCE_DIR OUT_DIR CODE=FILE...
Writes OUT_DIR/CODE.dic for each pair, its first line replaced by "UTF-8".
"""
import os
import sys


def main():
    source_dir, out_dir, pairs = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out_dir, exist_ok=True)
    for pair in pairs:
        code, name = pair.split("=", 1)
        with open(os.path.join(source_dir, name), "rb") as f:
            data = f.read()
        first, _, rest = data.partition(b"\n")
        charset = first.strip().decode("ascii")
        # libhyphen writes ISO8859-N; Python spells it with a dash.
        codec = charset.replace("ISO8859-", "iso8859-").lower()
        text = rest.decode(codec)
        out = os.path.join(out_dir, code + ".dic")
        with open(out + ".tmp", "wb") as f:
            f.write(b"UTF-8\n" + text.encode("utf-8"))
        os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
