#!/usr/bin/env python3
"""Writes the colour-map table that fetch-color-maps.sh feeds: every map as 8-bit sRGB entries."""
import argparse
import ast
import math
import re

ORDER = ["turbo", "cividis", "rainbow", "spectral", "viridis", "inferno", "magma", "plasma",
         "rocket", "mako", "coolwarm", "vlag", "icefire", "flare", "crest"]

SHORT = {
    "spectral": "9e0142 d53e4f f46d43 fdae61 fee08b ffffbf e6f598 abdda4 66c2a5 3288bd 5e4fa2",
    "viridis": "440154 482777 3f4a8a 31678e 26838f 1f9d8a 6cce5a b6de2b fee825",
    "inferno": "000004 170b3a 420a68 6b176e 932667 bb3654 dd513a f3771a fca50a f6d644 fcffa4",
    "magma": "000004 140e37 3b0f70 641a80 8c2981 b63679 de4968 f66f5c fe9f6d fece91 fcfdbf",
    "plasma": "0d0887 42039d 6a00a8 900da3 b12a90 cb4678 e16462 f1834b fca636 fccd25 f0f921",
}

# The rainbow's rows every 32 entries (the last at 255); the entries between are ours.
RAINBOW_ROWS = [(0, "7c4bbb"), (32, "dd47b1"), (64, "ff666a"), (96, "f0ab35"), (128, "adf05a"),
                (160, "6cf579"), (192, "54cbc9"), (224, "4c85ea"), (255, "7c4bbb")]


def half_up(x):
    return int(math.floor(x + 0.5))


def channel(x):
    return max(0, min(255, half_up(x)))


def from_unit(rgb):
    return tuple(channel(c * 255) for c in rgb)


def seaborn_maps(path):
    text = open(path, encoding="utf-8").read()
    maps = {}
    for name in ["rocket", "mako", "vlag", "icefire", "flare", "crest"]:
        m = re.search(r"^_%s_lut = (\[.*?\n\])" % name, text, re.M | re.S)
        lut = ast.literal_eval(m.group(1))
        assert len(lut) == 256, name
        maps[name] = [from_unit(e) for e in lut]
    return maps


def coolwarm(path):
    text = open(path, encoding="utf-8").read()
    m = re.search(r"^_coolwarm_data = (\{.*?\n\s*\})", text, re.M | re.S)
    data = ast.literal_eval(m.group(1))

    def at(points, x):
        for (x0, _, y0), (x1, y1, _) in zip(points, points[1:]):
            if x0 <= x <= x1:
                return y0 if x1 == x0 else y0 + (y1 - y0) * (x - x0) / (x1 - x0)
        return points[-1][1]

    return [from_unit([at(data[c], i / 255) for c in ("red", "green", "blue")]) for i in range(256)]


def balanced(text, start):
    """The text from `start` up to the parenthesis that closes the one just before it."""
    depth = 1
    for i in range(start, len(text)):
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        if depth == 0:
            return text[start:i]
    raise ValueError("unbalanced")


def polynomial_maps(path):
    """The turbo and cividis polynomials, read from the file and evaluated in JavaScript's order."""
    text = open(path, encoding="utf-8").read()
    maps = {}
    for name in ["turbo", "cividis"]:
        body = re.search(r"function %s\(t\) \{(.*?)\n\}" % name, text, re.S).group(1)
        exprs = [balanced(body, m.end()) for m in re.finditer(r"Math\.round\(", body)]
        assert len(exprs) == 3, name
        entries = []
        for i in range(256):
            t = i / 255
            entries.append(tuple(channel(eval(e.replace("Math.", ""), {"t": t})) for e in exprs))
        maps[name] = entries
    return maps


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def linear_to_srgb(c):
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def to_oklab(rgb):
    r, g, b = (srgb_to_linear(c / 255) for c in rgb)
    l = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b
    m = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b
    s = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b
    l, m, s = (math.copysign(abs(v) ** (1 / 3), v) for v in (l, m, s))
    return (0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)


def from_oklab(lab):
    L, a, b = lab
    l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3
    m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3
    s = (L - 0.0894841775 * a - 1.2914855480 * b) ** 3
    r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s
    g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s
    bl = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s
    return tuple(channel(linear_to_srgb(max(0.0, min(1.0, c))) * 255) for c in (r, g, bl))


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def rainbow():
    entries = []
    for (i0, c0), (i1, c1) in zip(RAINBOW_ROWS, RAINBOW_ROWS[1:]):
        a, b = to_oklab(hex_rgb(c0)), to_oklab(hex_rgb(c1))
        for i in range(i0, i1):
            w = (i - i0) / (i1 - i0)
            entries.append(hex_rgb(c0) if i == i0 else from_oklab(tuple(x + (y - x) * w for x, y in zip(a, b))))
    entries.append(hex_rgb(RAINBOW_ROWS[-1][1]))
    return entries


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--seaborn", required=True)
    p.add_argument("--matplotlib", required=True)
    p.add_argument("--d3", required=True)
    p.add_argument("--out", required=True)
    args = p.parse_args()
    maps = {}
    maps.update(seaborn_maps(args.seaborn))
    maps["coolwarm"] = coolwarm(args.matplotlib)
    maps.update(polynomial_maps(args.d3))
    maps["rainbow"] = rainbow()
    for name, text in SHORT.items():
        maps[name] = [hex_rgb(h) for h in text.split()]
    out = ["// Generated by scripts/fetch-color-maps.sh (scripts/color-maps.py); rerun it, do not edit.",
           "// Inputs: seaborn/cm.py of Debian 12 python3-seaborn 0.12.2-1 (rocket, mako, vlag, icefire,",
           "// flare, crest), matplotlib/_cm.py of python3-matplotlib 3.6.3-1+b1 (coolwarm, sampled at",
           "// i/255), d3-scale-chromatic 3.1.1's polynomials from npm (turbo, cividis, at i/255, rounded",
           "// half up); rainbow's entries between its rows every 32 in Oklab; the short maps as listed.",
           "// Each entry is 0xRRGGBB; one RUNEL_COLOR_MAP(name, entries...) per map, in scope order."]
    for name in ORDER:
        entries = maps[name]
        out.append(f"RUNEL_COLOR_MAP({name},")
        hexes = [f"0x{r:02x}{g:02x}{b:02x}" for r, g, b in entries]
        for k in range(0, len(hexes), 10):
            end = "" if k + 10 >= len(hexes) else ","
            out.append("    " + ", ".join(hexes[k:k + 10]) + end)
        out.append(")")
    open(args.out, "w", encoding="utf-8").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
