#!/usr/bin/env python3
"""Compiles hyphenation pattern files into the program's pattern tables.

Usage: compile_patterns.py LIBHYPHEN SOURCE_DIR OUT_DIR CODE=FILE...

For each pair, the pattern file (whose first line names its character set) is re-encoded to UTF-8
and loaded with libhyphen's own loader through ctypes; the loaded tables are written to
OUT_DIR/CODE.hyb. The program rebuilds libhyphen's dictionary from them without parsing: loading
the German patterns from text takes libhyphen seconds (its loader looks 284,634 trie states up in
a hash table of fixed size), rebuilding them takes milliseconds.

Format (all integers LEB128; signed ones zigzag-encoded first), read by the layout package's
hyphenate.cpp:
  b"RHYB" 0x01, levels
  per level: lhmin rhmin clhmin crhmin utf8 nohyphenl (signed), nohyphen length + 1 (0: none) and
    its bytes, cset length and bytes, states, transitions in all, string bytes in all (with their
    terminating zeros)
  per state: flags (1 match, 2 repl), [match length, bytes], [repl length, bytes, replindex,
    replcut (signed)], fallback_state less the state's index (signed), transitions, per
    transition: ch byte, new_state less the state's index (signed)
"""
import ctypes
import os
import sys


class HyphenTrans(ctypes.Structure):
    _fields_ = [("ch", ctypes.c_char), ("new_state", ctypes.c_int)]


class HyphenState(ctypes.Structure):
    _fields_ = [
        ("match", ctypes.c_void_p),
        ("repl", ctypes.c_void_p),
        ("replindex", ctypes.c_byte),
        ("replcut", ctypes.c_byte),
        ("fallback_state", ctypes.c_int),
        ("num_trans", ctypes.c_int),
        ("trans", ctypes.POINTER(HyphenTrans)),
    ]


class HyphenDict(ctypes.Structure):
    pass


HyphenDict._fields_ = [
    ("lhmin", ctypes.c_byte),
    ("rhmin", ctypes.c_byte),
    ("clhmin", ctypes.c_byte),
    ("crhmin", ctypes.c_byte),
    ("nohyphen", ctypes.c_void_p),
    ("nohyphenl", ctypes.c_int),
    ("num_states", ctypes.c_int),
    ("cset", ctypes.c_char * 20),
    ("utf8", ctypes.c_int),
    ("states", ctypes.POINTER(HyphenState)),
    ("nextlevel", ctypes.POINTER(HyphenDict)),
]


def uleb(out, value):
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return


def sleb(out, value):
    uleb(out, (value << 1) if value >= 0 else ((-value << 1) - 1))


def to_utf8(source_dir, name, path):
    with open(os.path.join(source_dir, name), "rb") as f:
        data = f.read()
    first, _, rest = data.partition(b"\n")
    charset = first.strip().decode("ascii")
    # libhyphen writes ISO8859-N; Python spells it with a dash.
    text = rest.decode(charset.replace("ISO8859-", "iso8859-").lower())
    with open(path, "wb") as f:
        f.write(b"UTF-8\n" + text.encode("utf-8"))


def write_level(out, level):
    for value in (level.lhmin, level.rhmin, level.clhmin, level.crhmin, level.utf8, level.nohyphenl):
        sleb(out, value)
    if level.nohyphen:
        # nohyphenl + 1 strings, each ending in a zero byte.
        raw = bytearray()
        at = level.nohyphen
        for _ in range(level.nohyphenl + 1):
            piece = ctypes.string_at(at)
            raw += piece + b"\0"
            at += len(piece) + 1
        uleb(out, len(raw) + 1)
        out += raw
    else:
        uleb(out, 0)
    cset = level.cset
    uleb(out, len(cset))
    out += cset

    body = bytearray()
    transitions = 0
    strings = 0
    states = level.states
    for i in range(level.num_states):
        state = states[i]
        match = ctypes.string_at(state.match) if state.match else None
        repl = ctypes.string_at(state.repl) if state.repl else None
        uleb(body, (1 if match is not None else 0) | (2 if repl is not None else 0))
        if match is not None:
            uleb(body, len(match))
            body += match
            strings += len(match) + 1
        if repl is not None:
            uleb(body, len(repl))
            body += repl
            strings += len(repl) + 1
            sleb(body, state.replindex)
            sleb(body, state.replcut)
        sleb(body, state.fallback_state - i)
        uleb(body, state.num_trans)
        transitions += state.num_trans
        trans = state.trans
        for t in range(state.num_trans):
            body.append(trans[t].ch[0])
            sleb(body, trans[t].new_state - i)
    uleb(out, level.num_states)
    uleb(out, transitions)
    uleb(out, strings)
    out += body


def main():
    library, source_dir, out_dir, pairs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    hyphen = ctypes.CDLL(library)
    hyphen.hnj_hyphen_load.restype = ctypes.POINTER(HyphenDict)
    hyphen.hnj_hyphen_load.argtypes = [ctypes.c_char_p]
    hyphen.hnj_hyphen_free.argtypes = [ctypes.POINTER(HyphenDict)]
    os.makedirs(out_dir, exist_ok=True)
    for pair in pairs:
        code, name = pair.split("=", 1)
        text_path = os.path.join(out_dir, code + ".dic")
        to_utf8(source_dir, name, text_path)
        loaded = hyphen.hnj_hyphen_load(text_path.encode())
        if not loaded:
            sys.exit(f"libhyphen cannot load {name}")
        levels = []
        level = loaded
        while level:
            levels.append(level.contents)
            level = level.contents.nextlevel
        out = bytearray(b"RHYB\x01")
        uleb(out, len(levels))
        for level in levels:
            write_level(out, level)
        hyphen.hnj_hyphen_free(loaded)
        path = os.path.join(out_dir, code + ".hyb")
        with open(path + ".tmp", "wb") as f:
            f.write(out)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
