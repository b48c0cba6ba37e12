#!/usr/bin/python3
"""Writes the small test fonts of the font tests into this folder.

Run with Debian's python3-fonttools (4.38.0): `/usr/bin/python3 make_test_fonts.py`. The outputs
are committed, so the tests need no Python; rerun this after changing it and commit the fonts.
"""
import os
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.DefaultTable import DefaultTable
from fontTools.ttLib.tables.TupleVariation import TupleVariation
from fontTools.ttLib.tables._n_a_m_e import NameRecord

HERE = os.path.dirname(os.path.abspath(__file__))


def box(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


def builder(family, style="Regular", upem=1000, space=True, ps_name=None, full_name=None, a_box=(50, 0, 550, 700)):
    """A font of .notdef, space (advance 250) and A (advance 600, box 50..550 x 0..700 by default)."""
    fb = FontBuilder(upem, isTTF=True)
    # Fixed dates keep the outputs byte-identical from run to run.
    fb.font["head"].created = fb.font["head"].modified = 0x80000000
    order = [".notdef", "A"] + (["space"] if space else [])
    fb.setupGlyphOrder(order)
    cmap = {65: "A"}
    if space:
        cmap[32] = "space"
    fb.setupCharacterMap(cmap)
    glyphs = {".notdef": empty(), "A": box(*a_box), "space": empty()}
    fb.setupGlyf({name: glyphs[name] for name in order})
    metrics = {".notdef": (500, 0), "A": (600, a_box[0]), "space": (250, 0)}
    fb.setupHorizontalMetrics({name: metrics[name] for name in order})
    fb.setupHorizontalHeader(ascent=900, descent=-300)
    fb.setupNameTable({
        "familyName": family,
        "styleName": style,
        "psName": ps_name or (family + "-" + style).replace(" ", ""),
        "fullName": full_name or family + " " + style,
    })
    return fb


def standard_tables(fb, **os2):
    fields = dict(sTypoAscender=800, sTypoDescender=-200, usWinAscent=900, usWinDescent=300,
                  sxHeight=500, sCapHeight=700, yStrikeoutPosition=300, yStrikeoutSize=50,
                  ySubscriptXSize=650, ySubscriptYSize=600, ySubscriptXOffset=10,
                  ySubscriptYOffset=75, ySuperscriptXSize=650, ySuperscriptYSize=600,
                  ySuperscriptXOffset=20, ySuperscriptYOffset=350)
    fields.update(os2)
    fb.setupOS2(**fields)
    fb.setupPost(underlinePosition=-100, underlineThickness=40)


def save(fb_or_font, name):
    font = fb_or_font.font if isinstance(fb_or_font, FontBuilder) else fb_or_font
    path = os.path.join(HERE, name)
    font.save(path)
    with open(path, "rb") as f:
        return f.read()


def regular():
    # A serif (PANOSE Latin text, serif style 3) at weight 400.
    fb = builder("Test Serif")
    standard_tables(fb, version=4)
    fb.font["OS/2"].panose = dict(fb.font["OS/2"].panose, bFamilyType=2, bSerifStyle=3)
    return save(fb, "regular.ttf")


def bold():
    fb = builder("Test Serif", "Bold")
    standard_tables(fb, version=4, usWeightClass=700, fsSelection=0x20)
    fb.font["head"].macStyle = 1
    return save(fb, "bold.ttf")


def variable():
    # Axes wght 100..900 (default 400) and wdth 75..100 (default 100); at wght 900 the advance of A
    # grows by 200 units, and MVAR raises the x-height by 100 at wght 900.
    fb = builder("Test Vary", "Regular")
    standard_tables(fb, version=4)
    fb.setupFvar(axes=[("wght", 100, 400, 900, "Weight"), ("wdth", 75, 100, 100, "Width")], instances=[])
    # A has 4 outline points, then 4 phantom points (left, right, top, bottom).
    deltas = [(0, 0)] * 4 + [(0, 0), (200, 0), (0, 0), (0, 0)]
    fb.setupGvar({"A": [TupleVariation({"wght": (0, 1.0, 1.0)}, deltas)]})
    mvar = _mvar_table(fb.font, {"xhgt": 100})
    fb.font["MVAR"] = mvar
    return save(fb, "variable.ttf")


def variable_hyphen():
    # A weight axis 100..900 (default 400) and a hyphen of advance 300 that grows by 200 units at
    # weight 900 (by its right phantom point), for hyphens of variable fonts.
    fb = FontBuilder(1000, isTTF=True)
    fb.font["head"].created = fb.font["head"].modified = 0x80000000
    order = [".notdef", "A", "space", "hyphen"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({65: "A", 32: "space", 45: "hyphen"})
    fb.setupGlyf({".notdef": empty(), "A": box(50, 0, 550, 700), "space": empty(), "hyphen": box(20, 200, 280, 260)})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "A": (600, 50), "space": (250, 0), "hyphen": (300, 20)})
    fb.setupHorizontalHeader(ascent=900, descent=-300)
    fb.setupNameTable({"familyName": "Test Hyphen", "styleName": "Regular", "psName": "TestHyphen-Regular",
                       "fullName": "Test Hyphen Regular"})
    standard_tables(fb, version=4)
    fb.setupFvar(axes=[("wght", 100, 400, 900, "Weight")], instances=[])
    deltas = [(0, 0)] * 4 + [(0, 0), (200, 0), (0, 0), (0, 0)]
    fb.setupGvar({"hyphen": [TupleVariation({"wght": (0, 1.0, 1.0)}, deltas)]})
    return save(fb, "variable-hyphen.ttf")


def _mvar_table(font, tag_deltas):
    from fontTools.varLib import builder as vb
    from fontTools.ttLib.tables import otTables as ot
    regions = vb.buildVarRegionList([{"wght": (0, 1.0, 1.0)}], ["wght", "wdth"])
    data = vb.buildVarData([0], [[d] for d in tag_deltas.values()], optimize=False)
    store = vb.buildVarStore(regions, [data])
    mvar = newTable("MVAR")
    table = ot.MVAR()
    table.Version = 0x00010000
    table.Reserved = 0
    table.VarStore = store
    records = []
    for i, tag in enumerate(tag_deltas):
        rec = ot.MetricsValueRecord()
        rec.ValueTag = tag
        rec.VarIdx = i
        records.append(rec)
    table.ValueRecord = records
    mvar.table = table
    return mvar


def no_os2_no_post():
    # Without OS/2 and post, and without a space glyph.
    fb = builder("Bare", space=False)
    fb.setupPost()
    del fb.font["post"]
    return save(fb, "no-os2-post.ttf")


def os2_v1():
    # An OS/2 table of version 1 has no cap height or x-height; post says fixed pitch.
    fb = builder("Test Mono")
    standard_tables(fb, version=1)
    fb.font["post"].isFixedPitch = 1
    return save(fb, "os2-v1.ttf")


def slanted():
    # Full name with Slanted and the ITALIC bit; usWidthClass 10. The first family record is not
    # UTF-16 (a lone surrogate), the next, in Mac OS Roman, reads "Café Slanted".
    fb = builder("Placeholder", full_name="Foo Slanted")
    standard_tables(fb, version=4, fsSelection=0x01, usWidthClass=10)
    name = fb.font["name"]
    name.names = [n for n in name.names if n.nameID != 1]
    broken = NameRecord()
    broken.nameID, broken.platformID, broken.platEncID, broken.langID = 1, 0, 3, 0
    broken.string = b"\xd8\x00\x00A"
    mac = NameRecord()
    mac.nameID, mac.platformID, mac.platEncID, mac.langID = 1, 1, 0, 0
    mac.string = b"Caf\x8e Slanted"
    name.names += [broken, mac]
    return save(fb, "slanted.ttf")


def newcm_math_book():
    fb = builder("NewCMMath", "Book", ps_name="NewCMMath-Book")
    standard_tables(fb, version=4)
    return save(fb, "newcm-math-book.ttf")


def math_constants(values):
    """A MathConstants subtable of the given (offset, signed value) pairs, 214 bytes."""
    data = bytearray(214)
    for offset, value in values:
        struct.pack_into(">h", data, offset, value)
    return bytes(data)


def math_table(constants):
    # Version 1.0, the constants right after the 10-byte header, no glyph info or variants.
    return struct.pack(">IHHH", 0x00010000, 10, 0, 0) + constants


def with_math(fb, constants):
    table = DefaultTable("MATH")
    table.data = math_table(constants)
    fb.font["MATH"] = table


def cambria_math():
    fb = builder("Cambria Math", upem=2048, ps_name="CambriaMath")
    standard_tables(fb, version=4)
    with_math(fb, math_constants([(0, 60), (2, 40), (4, 3000), (6, 1300), (12, 512)]))
    return save(fb, "cambria-math.ttf")


def cut_math():
    # Constants cut after offset 104: every MathValueRecord holds 100, the percentages 71 and 51.
    values = [(0, 71), (2, 51), (4, 100), (6, 100)] + [(off, 100) for off in range(8, 214, 4)]
    fb = builder("Cut Math")
    standard_tables(fb, version=4)
    with_math(fb, math_constants(values)[:108])
    return save(fb, "cut-math.ttf")


def tiny_math():
    # A constants subtable of 1 byte.
    fb = builder("Tiny Math")
    standard_tables(fb, version=4)
    with_math(fb, b"\x47")
    return save(fb, "tiny-math.ttf")


def test_math():
    """A math font of faulty and unusual constructions, for the stretching and kerning tests.

    At 1000 units per em (10 pt text: 100 units are 1 pt):
    - ↕ has a vertical and a horizontal construction (variants both.v and both.h, 900 units).
    - ⏞ (advance 800) has only a vertical one.
    - ∥ assembles from parts that overlap by 50 units, below the MinConnectorOverlap of 100; ⫴ from
      parts that overlap by exactly 100, so each extender adds 200 units and nothing can spread.
      Both have three parts of 300 units (bottom, extender, top) and no variants.
    - The squares ■ □ ▢ ▣ ▤ ▥ (k = 1 to 6) each have six forms: flac then ssty (alternates 1 and
      2) pick among r<k>, r<k>.s1, r<k>.s2, r<k>.f, r<k>.fs1 and r<k>.fs2. Numbering the forms 0
      to 5 in the order a reduced-feature retry tries them (fs2, fs1, f, s2, s1, plain), form p of
      squares 1 to 5 has a vertical construction when p >= k, whose one variant is tall<p>; ▥ has
      them on forms 1, 2 and 3 only.
    - K has MathKernInfo: top-right -300 below 200 units and -100 above, top-left -150,
      bottom-right -200, bottom-left -250; L is K without it.
    """
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    from fontTools.otlLib.builder import buildCoverage
    from fontTools.ttLib.tables import otTables as ot
    from fontTools.ttLib.tables.otData import otData

    fb = FontBuilder(1000, isTTF=True)
    fb.font["head"].created = fb.font["head"].modified = 0x80000000
    shapes = {".notdef": None, "space": None, "x": (0, 0, 500, 500), "K": (50, 0, 550, 700), "L": (50, 0, 550, 700)}
    shapes.update({"both": (0, 0, 400, 400), "both.v": (0, 0, 400, 900), "both.h": (0, 0, 900, 400)})
    shapes.update({"vonly": (0, 0, 800, 200), "vonly.v": (0, 0, 800, 1000)})
    for name in ("thin", "flush"):
        for suffix in ("", ".b", ".e", ".t"):
            shapes[name + suffix] = (0, 0, 300, 300)
    positions = ["fs2", "fs1", "f", "s2", "s1", ""]
    constructed = {k: set(range(k, 6)) for k in range(1, 6)}
    constructed[6] = {1, 2, 3}
    for k in constructed:
        for form in positions:
            shapes["r%d%s" % (k, "." + form if form else "")] = (0, 0, 300, 300)
    for position in range(1, 6):
        shapes["tall%d" % position] = (0, 0, 300, 2000)
    order = list(shapes)
    fb.setupGlyphOrder(order)
    cmap = {32: "space", 0x78: "x", 0x1D465: "x", 0x4B: "K", 0x1D43E: "K", 0x4C: "L", 0x1D43F: "L",
            0x2195: "both", 0x23DE: "vonly", 0x2225: "thin", 0x2AF4: "flush"}
    cmap.update({0x25A0 + k - 1: "r%d" % k for k in constructed})
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({name: box(*shape) if shape else empty() for name, shape in shapes.items()})
    fb.setupHorizontalMetrics({name: ((shape[2] if shape else 250) if name != ".notdef" else 500, 0)
                               for name, shape in shapes.items()})
    fb.setupHorizontalHeader(ascent=900, descent=-300)
    fb.setupNameTable({"familyName": "Test Math", "styleName": "Regular", "psName": "TestMath-Regular",
                       "fullName": "Test Math Regular"})
    standard_tables(fb, version=4)

    lookups = ["lookup FLAC {"]
    lookups += ["  sub r%d by r%d.f;" % (k, k) for k in constructed]
    lookups += ["} FLAC;", "lookup SSTY {"]
    for k in constructed:
        lookups.append("  sub r%d from [r%d.s1 r%d.s2];" % (k, k, k))
        lookups.append("  sub r%d.f from [r%d.fs1 r%d.fs2];" % (k, k, k))
    lookups += ["} SSTY;", "feature flac { lookup FLAC; } flac;", "feature ssty { lookup SSTY; } ssty;"]
    addOpenTypeFeaturesFromString(fb.font, "\n".join(lookups) + "\n")

    def value(v):
        record = ot.MathValueRecord()
        record.Value = v
        record.DeviceTable = None
        return record

    def sorted_by_id(names):
        return sorted(names, key=fb.font.getGlyphID)

    def coverage(names):
        return buildCoverage(names, fb.font.getReverseGlyphMap())

    constants = ot.MathConstants()
    fields = dict(otData)["MathConstants"]
    for kind, name, *_ in fields:
        setattr(constants, name, value(0) if kind == "MathValueRecord" else 0)
    numbers = dict(ScriptPercentScaleDown=70, ScriptScriptPercentScaleDown=50, DelimitedSubFormulaMinHeight=1300,
                   DisplayOperatorMinHeight=1300, RadicalDegreeBottomRaisePercent=60)
    lengths = dict(AxisHeight=250, AccentBaseHeight=450, FlattenedAccentBaseHeight=650, SubscriptShiftDown=250,
                   SubscriptTopMax=400, SubscriptBaselineDropMin=200, SuperscriptShiftUp=400,
                   SuperscriptShiftUpCramped=300, SuperscriptBottomMin=100, SuperscriptBaselineDropMax=250,
                   SubSuperscriptGapMin=150, SuperscriptBottomMaxWithSubscript=400, SpaceAfterScript=50,
                   UpperLimitGapMin=100, UpperLimitBaselineRiseMin=150, LowerLimitGapMin=100,
                   LowerLimitBaselineDropMin=500, FractionRuleThickness=50, OverbarVerticalGap=150,
                   OverbarRuleThickness=50, OverbarExtraAscender=50, UnderbarVerticalGap=150,
                   UnderbarRuleThickness=50, UnderbarExtraDescender=50, RadicalVerticalGap=50,
                   RadicalDisplayStyleVerticalGap=150, RadicalRuleThickness=50, RadicalExtraAscender=50)
    for name, v in numbers.items():
        setattr(constants, name, v)
    for name, v in lengths.items():
        setattr(constants, name, value(v))

    def kern(heights, values):
        table = ot.MathKern()
        table.HeightCount = len(heights)
        table.CorrectionHeight = [value(h) for h in heights]
        table.KernValue = [value(v) for v in values]
        return table

    kerns = ot.MathKernInfoRecord()
    kerns.TopRightMathKern = kern([200], [-300, -100])
    kerns.TopLeftMathKern = kern([], [-150])
    kerns.BottomRightMathKern = kern([], [-200])
    kerns.BottomLeftMathKern = kern([], [-250])
    kern_info = ot.MathKernInfo()
    kern_info.MathKernCoverage = coverage(["K"])
    kern_info.MathKernCount = 1
    kern_info.MathKernInfoRecords = [kerns]
    glyph_info = ot.MathGlyphInfo()
    glyph_info.MathItalicsCorrectionInfo = None
    glyph_info.MathTopAccentAttachment = None
    glyph_info.ExtendedShapeCoverage = None
    glyph_info.MathKernInfo = kern_info

    def construction(variants, parts=None, overlap=0):
        out = ot.MathGlyphConstruction()
        out.VariantCount = len(variants)
        out.MathGlyphVariantRecord = []
        for glyph, advance in variants:
            record = ot.MathGlyphVariantRecord()
            record.VariantGlyph = glyph
            record.AdvanceMeasurement = advance
            out.MathGlyphVariantRecord.append(record)
        out.GlyphAssembly = None
        if parts:
            assembly = ot.GlyphAssembly()
            assembly.ItalicsCorrection = value(0)
            assembly.PartCount = len(parts)
            assembly.PartRecords = []
            for i, glyph in enumerate(parts):
                part = ot.GlyphPartRecord()
                part.glyph = glyph
                part.StartConnectorLength = 0 if i == 0 else overlap
                part.EndConnectorLength = 0 if i + 1 == len(parts) else overlap
                part.FullAdvance = 300
                part.PartFlags = 1 if glyph.endswith(".e") else 0
                assembly.PartRecords.append(part)
            out.GlyphAssembly = assembly
        return out

    vertical = {"both": construction([("both", 400), ("both.v", 900)]),
                "vonly": construction([("vonly", 200), ("vonly.v", 1000)]),
                "thin": construction([], ["thin.b", "thin.e", "thin.t"], 50),
                "flush": construction([], ["flush.b", "flush.e", "flush.t"], 100)}
    for k, with_construction in constructed.items():
        for position, form in enumerate(positions):
            if position in with_construction:
                vertical["r%d%s" % (k, "." + form if form else "")] = construction([("tall%d" % position, 2000)])
    horizontal = {"both": construction([("both", 400), ("both.h", 900)])}
    variants = ot.MathVariants()
    variants.MinConnectorOverlap = 100
    variants.VertGlyphCoverage = coverage(sorted_by_id(vertical))
    variants.VertGlyphCount = len(vertical)
    variants.VertGlyphConstruction = [vertical[name] for name in sorted_by_id(vertical)]
    variants.HorizGlyphCoverage = coverage(sorted_by_id(horizontal))
    variants.HorizGlyphCount = len(horizontal)
    variants.HorizGlyphConstruction = [horizontal[name] for name in sorted_by_id(horizontal)]

    math = ot.MATH()
    math.Version = 0x00010000
    math.MathConstants = constants
    math.MathGlyphInfo = glyph_info
    math.MathVariants = variants
    table = newTable("MATH")
    table.table = math
    fb.font["MATH"] = table
    return save(fb, "test-math.ttf")


def extents():
    # A's outline box is 10..490 x 0..500; space has no outline.
    fb = builder("Test Box", a_box=(10, 0, 490, 500))
    standard_tables(fb, version=4)
    return save(fb, "extents.ttf")


def collection(faces, name):
    """A collection of the given faces; None stands for one with an empty table directory."""
    header_len = 12 + 4 * len(faces)
    out = bytearray(header_len)
    offsets = []
    for face in faces:
        while len(out) % 4:
            out.append(0)
        offsets.append(len(out))
        if face is None:
            out += struct.pack(">IHHHH", 0x00010000, 0, 0, 0, 0)
            continue
        base = len(out)
        num_tables = struct.unpack_from(">H", face, 4)[0]
        directory = bytearray(face[:12 + 16 * num_tables])
        tables = bytearray()
        data_start = base + len(directory)
        for i in range(num_tables):
            rec = 12 + 16 * i
            offset, length = struct.unpack_from(">II", face, rec + 8)
            while len(tables) % 4:
                tables.append(0)
            struct.pack_into(">I", directory, rec + 8, data_start + len(tables))
            tables += face[offset:offset + length]
        out += directory + tables
    struct.pack_into(">4sIII", out, 0, b"ttcf", 0x00010000, len(faces), offsets[0])
    for i, offset in enumerate(offsets):
        struct.pack_into(">I", out, 12 + 4 * i, offset)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out)


def main():
    first = regular()
    second = bold()
    variable()
    variable_hyphen()
    no_os2_no_post()
    mono = os2_v1()
    slanted()
    newcm_math_book()
    cambria_math()
    cut_math()
    tiny_math()
    # Three faces announced, the middle one corrupt; and three faces that all load.
    collection([first, None, second], "collection.ttc")
    collection([first, second, mono], "trio.ttc")
    extents()
    test_math()


if __name__ == "__main__":
    main()
