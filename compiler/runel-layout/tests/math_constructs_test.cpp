// Roots, scripts, accents, lines, cancels, fences, fractions and tables laid out in documents:
// where their glyphs and rules land relative to each other, and the inputs they refuse or bound.
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runel/library/layout/frame.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"
#include "runel/layout/paged_document.h"
#include "runel/test_support/document_run.h"

namespace runel::math_constructs_test {

using test_support::DocumentRun;

// What the first page draws, flattened with the groups' offsets applied.
struct Drawn {
  struct Text {
    std::string text;
    Point at;
    Abs width;
    uint16_t glyph = 0;
    FrameItem item;  // the text item
  };
  struct Rule {
    Geometry::Kind kind;
    Point at;
    Point end;  // a line's end, a rectangle's size
    bool filled = false;
    bool stroked = false;
  };
  std::vector<Text> texts;
  std::vector<Rule> rules;

  const Text* text(std::string_view t, size_t nth = 0) const {
    for (const Text& x : texts)
      if (x.text == t && nth-- == 0) return &x;
    return nullptr;
  }
  size_t count(std::string_view t) const {
    size_t n = 0;
    for (const Text& x : texts) n += x.text == t;
    return n;
  }
};

// Offsets add up; a group's transform turns the directions of the rules inside it (cancel lines
// are rotated groups), whose positions stay the group's.
void collect(const Frame& frame, Point offset, Drawn& out, Transform turn = Transform::identity()) {
  for (const FrameEntry& entry : frame.items()) {
    Point at(offset.x + entry.first.x, offset.y + entry.first.y);
    switch (entry.second.kind()) {
      case FrameItem::Kind::Text: {
        const TextItem& item = *entry.second.as_text();
        out.texts.push_back({item.text.str(), at, item.width(), item.glyphs.empty() ? uint16_t(0) : item.glyphs[0].id,
                             entry.second});
        break;
      }
      case FrameItem::Kind::Shape: {
        const Shape& shape = *entry.second.as_shape();
        Drawn::Rule rule{shape.geometry.kind(), at, Point(), shape.fill.has_value(), shape.stroke.has_value()};
        if (const Point* end = std::get_if<Point>(&shape.geometry.value)) rule.end = end->transform(turn);
        if (const Size* size = std::get_if<Size>(&shape.geometry.value)) rule.end = Point(size->x, size->y);
        out.rules.push_back(rule);
        break;
      }
      default:
        if (const GroupItem* group = entry.second.as_group()) {
          Transform linear = group->transform;
          linear.tx = linear.ty = Abs::zero();
          collect(group->frame, at, out, turn.pre_concat(linear));
        }
        break;
    }
  }
}

struct Laid {
  Drawn drawn;
  std::string error;
  std::string warnings;
  // Each warning's message and hints, " | " between them, one warning per line.
  std::string reports;
};

// `font`, a test font, is added after the built-in ones.
Laid lay_out(const std::string& markup, std::string_view font = {}) {
  test_support::TestFonts fonts;
  if (!font.empty()) fonts.push_back(font);
  DocumentRun run("/math/constructs.rnl", markup, test_support::full_routines(), test_support::EvalFailure::FailTest, {},
                  fonts);
  Laid out;
  SourceResult<PagedDocument> document = run.create();
  out.error = document.is_ok() ? "ok" : document.error()[0].message.str();
  out.warnings = run.warnings();
  for (const CompilerDiagnostic& warning : run.sink().warnings()) {
    out.reports += warning.message.str();
    for (const Hint& hint : warning.hints) out.reports += " | " + hint.text.str();
    out.reports += "\n";
  }
  if (document.is_ok() && !document.value().pages.empty()) collect(document.value().pages[0].frame, Point(), out.drawn);
  return out;
}

double pt(Abs a) { return a.to_pt(); }

// Inputs that fail, warn or must stay bounded, each with what it ends in.
TEST(MathConstructs, BadInputEndsInItsDiagnostic) {
  struct Case {
    const char* markup;
    const char* error;
    const char* warnings;
  };
  const Case cases[] = {
      {"$mat(1, 2; 3, 4, augment: #(hline: 9223372036854775807))$",
       "cannot draw a horizontal line at offset 9223372036854775807 in a matrix with 2 rows", ""},
      {"$mat(1, 2; 3, 4, augment: #(vline: -9223372036854775807 - 1))$",
       "cannot draw a vertical line at offset -9223372036854775808 in a matrix with 2 columns", ""},
      {"$mat(1, 2; 3, 4, augment: #(hline: -2, vline: 2))$", "ok", ""},
      {"$mat(a \\ b, c)$", "ok", "linebreaks are ignored in cells\n"},
      {"$cases(a \\ b, c)$", "ok", "linebreaks are ignored in branches\n"},
      {"#let c = $x$\n#for i in range(10000) { c = $#c^2$ }\n$#c$", "maximum layout depth exceeded", ""},
      {"#let c = $x$\n#for i in range(10000) { c = $sqrt(#c)$ }\n$#c$", "maximum layout depth exceeded", ""},
      {"#let c = $x$\n#for i in range(10000) { c = $#c/2$ }\n$#c$", "maximum layout depth exceeded", ""},
      {"#let f(a) = f(a)\n$cancel(x, angle: #f)$", "maximum function call depth exceeded", ""},
      {"$x#math.primes(4096)$", "ok", ""},
      {"$x#math.primes(4097)$", "too many primes (at most 4096)", ""},
      // Lengths past every page count as nothing where they are not finite.
      {"$a #h(1e308pt) #h(1e308pt) b$", "ok", ""},
      {"$mat(1, 2, gap: #(1e308pt + 1e308pt))$", "ok", ""},
      {"$lr(x, size: #(1e308pt + 1e308pt))$", "ok", ""},
      {"$lr(\\(, size: #100000%) x$", "ok", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Laid laid = lay_out(c.markup);
    EXPECT_EQ(laid.error, c.error);
    if (laid.error == "ok") {
      EXPECT_EQ(laid.warnings, c.warnings);
    }
  }
  // A megabyte of quoted text is one text run, laid out like a paragraph's.
  Laid quoted = lay_out("$\"" + std::string(1 << 20, 'a') + "\"$");
  EXPECT_EQ(quoted.error, "ok");
  EXPECT_EQ(quoted.warnings, "");
}

// The rules an equation draws, in order: "line", "rect" or "curve", with "+fill" and "+stroke".
std::string rules_of(const Drawn& drawn) {
  std::string out;
  for (const Drawn::Rule& rule : drawn.rules) {
    if (!out.empty()) out += " ";
    out += rule.kind == Geometry::Kind::Line ? "line" : rule.kind == Geometry::Kind::Rect ? "rect" : "curve";
    if (rule.filled) out += "+fill";
    if (rule.stroked) out += "+stroke";
  }
  return out;
}

TEST(MathConstructs, RulesOfRootsFractionsLinesAndCancels) {
  struct Case {
    const char* markup;
    const char* rules;
  };
  const Case cases[] = {
      {"$sqrt(x)$", "line+stroke"},
      {"$root(3, x)$", "line+stroke"},
      {"$1/2$", "line+stroke"},
      {"$binom(n, k)$", ""},
      {"$overline(x) underline(y)$", "line+stroke line+stroke"},
      {"$cancel(x)$", "line+stroke"},
      {"$cancel(x, cross: #true)$", "line+stroke line+stroke"},
      {"$cancel(x, cross: #true, inverted: #true)$", "line+stroke line+stroke"},
      // Under a text stroke the fraction's rule is a filled, outlined band; the root's is outlined
      // on three sides only, where it does not meet the sign.
      {"#set text(stroke: 0.2pt + blue)\n$1/2$", "rect+fill+stroke"},
      {"#set text(stroke: 0.2pt + blue)\n$sqrt(x)$", "curve+fill curve+fill"},
      {"#set math.frac(style: \"horizontal\")\n$(a + b)/c$", ""},
      {"$mat(1, 2; 3, 4, augment: #1)$", "line+stroke"},
      {"$mat(1, 2, 3; 4, 5, 6; 7, 8, 9, augment: #(hline: 1, vline: (1, -1)))$", "line+stroke line+stroke line+stroke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Laid laid = lay_out(c.markup);
    ASSERT_EQ(laid.error, "ok");
    EXPECT_EQ(rules_of(laid.drawn), c.rules);
  }
}

// The rule's height above the radicand's baseline, and the sign's left edge from the 𝑎 before it.
struct RootPlace {
  double rule_above = 0;
  double sign_x = 0;
};

RootPlace root_place(const std::string& markup) {
  Laid laid = lay_out(markup);
  EXPECT_EQ(laid.error, "ok") << markup;
  const Drawn::Text* x = laid.drawn.text("\U0001D465");
  const Drawn::Text* sign = laid.drawn.text("\u221A");
  EXPECT_TRUE(x && sign && !laid.drawn.rules.empty()) << markup;
  if (!x || !sign || laid.drawn.rules.empty()) return {};
  const Drawn::Text* a = laid.drawn.text("\U0001D44E");
  return {pt(x->at.y - laid.drawn.rules[0].at.y), a ? pt(sign->at.x - a->at.x) : 0};
}

TEST(MathConstructs, RootsTakeTheirGapAndPlaceTheirIndex) {
  // Display equations keep a wider gap over the radicand.
  RootPlace inline_root = root_place("$sqrt(x)$");
  RootPlace display_root = root_place("$ sqrt(x) $");
  EXPECT_GT(display_root.rule_above, inline_root.rule_above + 0.5);
  // An index whose space is negative moves right over the sign, which stays where an index-less
  // one starts; a wider index (this font's script `3`) pushes the sign right.
  RootPlace plain = root_place("$ a sqrt(x) $");
  RootPlace pulled = root_place("$ a root(#h(-3em), x) $");
  EXPECT_NEAR(pulled.sign_x, plain.sign_x, 0.01);
  RootPlace indexed = root_place("$ a root(3, x) $");
  EXPECT_GE(indexed.sign_x, plain.sign_x - 0.01);
  Laid three = lay_out("$ root(3, x) $");
  ASSERT_TRUE(three.drawn.text("3") && three.drawn.text("\u221A"));
  EXPECT_GT(three.drawn.text("3")->at.x, three.drawn.text("\u221A")->at.x);
}

TEST(MathConstructs, ScriptsLimitsAndPrimesPlaceTheirAttachments) {
  // Forced limits sit over the base inline; forced scripts go beside it in display.
  Laid limits = lay_out("$limits(A)_1^2$");
  ASSERT_EQ(limits.error, "ok");
  const Drawn::Text* a = limits.drawn.text("\U0001D434");
  const Drawn::Text* top = limits.drawn.text("2");
  const Drawn::Text* bottom = limits.drawn.text("1");
  ASSERT_TRUE(a && top && bottom);
  EXPECT_LT(top->at.x, a->at.x + a->width);
  EXPECT_LT(top->at.y, a->at.y - Abs::pt(5));
  EXPECT_GT(bottom->at.y, a->at.y + Abs::pt(2));

  Laid scripts = lay_out("$ scripts(sum)_1^2 $");
  ASSERT_EQ(scripts.error, "ok");
  const Drawn::Text* sum = scripts.drawn.text("\u2211");
  top = scripts.drawn.text("2");
  ASSERT_TRUE(sum && top);
  EXPECT_GE(top->at.x, sum->at.x + sum->width * 0.9);

  // Five primes overlap by half a width each: three widths from the first to the last's end.
  Laid primes = lay_out("$x#math.primes(5)$");
  ASSERT_EQ(primes.error, "ok");
  ASSERT_EQ(primes.drawn.count("\u2032"), 5u);
  const Drawn::Text* first = primes.drawn.text("\u2032");
  const Drawn::Text* last = primes.drawn.text("\u2032", 4);
  EXPECT_NEAR(pt(last->at.x + last->width - first->at.x), pt(first->width) * 3, 0.01);
}

TEST(MathConstructs, AccentsAndBracesGoAboveOrBelow) {
  // A wide base gets a wider tilde than a narrow one.
  Laid narrow = lay_out("$tilde(a)$");
  Laid wide = lay_out("$tilde(a b c d)$");
  ASSERT_EQ(narrow.error, "ok");
  ASSERT_EQ(wide.error, "ok");
  const Drawn::Text* small = narrow.drawn.text("\u0303");
  const Drawn::Text* large = wide.drawn.text("\u0303");
  ASSERT_TRUE(small && large);
  EXPECT_GT(large->width, small->width);

  // Combining low line and the bottom brace go under the base; a brace's annotation beyond it.
  Laid below = lay_out("$#math.accent($x$, \"\\u{0332}\") underbrace(y, k)$");
  ASSERT_EQ(below.error, "ok");
  const Drawn::Text* x = below.drawn.text("\U0001D465");
  const Drawn::Text* line = below.drawn.text("\u0332");
  const Drawn::Text* y = below.drawn.text("\U0001D466");
  const Drawn::Text* brace = below.drawn.text("\u23DF");
  const Drawn::Text* k = below.drawn.text("\U0001D458");
  ASSERT_TRUE(x && line && y && brace && k);
  EXPECT_GT(line->at.y, x->at.y);
  EXPECT_GT(brace->at.y, y->at.y);
  EXPECT_GT(k->at.y, brace->at.y);

  Laid above = lay_out("$overbrace(1 + n, k)$");
  ASSERT_EQ(above.error, "ok");
  const Drawn::Text* one = above.drawn.text("1");
  const Drawn::Text* over = above.drawn.text("\u23DE");
  k = above.drawn.text("\U0001D458");
  ASSERT_TRUE(one && over && k);
  EXPECT_LT(over->at.y, one->at.y);
  EXPECT_LT(k->at.y, over->at.y);
}

TEST(MathConstructs, CancelLinesRunAlongTheDiagonal) {
  // A line's end relative to its start: up and right by default, down and right inverted.
  Laid plain = lay_out("$cancel(x)$");
  Laid inverted = lay_out("$cancel(x, inverted: #true)$");
  Laid crossed = lay_out("$cancel(x, cross: #true, inverted: #true)$");
  ASSERT_EQ(plain.drawn.rules.size(), 1u);
  ASSERT_EQ(inverted.drawn.rules.size(), 1u);
  ASSERT_EQ(crossed.drawn.rules.size(), 2u);
  auto rises = [](const Drawn::Rule& rule) {
    // Lines may be drawn from either end.
    return (rule.end.x > Abs::zero()) == (rule.end.y < Abs::zero());
  };
  EXPECT_TRUE(rises(plain.drawn.rules[0]));
  EXPECT_FALSE(rises(inverted.drawn.rules[0]));
  EXPECT_NE(rises(crossed.drawn.rules[0]), rises(crossed.drawn.rules[1]));
  // An angle function gets the default angle; text from it is an error at the cancel.
  EXPECT_EQ(lay_out("$cancel(x, angle: #(a => a + 10deg))$").error, "ok");
  EXPECT_NE(lay_out("$cancel(x, angle: #(a => \"up\"))$").error, "ok");
}

TEST(MathConstructs, TablesKeepTheirWidthUnderLinesAndDelimiters) {
  // An augmentation line sits between the columns without widening the matrix.
  Laid plain = lay_out("$mat(1, 2; 3, 4)$");
  Laid lined = lay_out("$mat(1, 2; 3, 4, augment: #1)$");
  ASSERT_EQ(lined.drawn.rules.size(), 1u);
  const Drawn::Text* one = lined.drawn.text("1");
  const Drawn::Text* two = lined.drawn.text("2");
  ASSERT_TRUE(one && two);
  const Drawn::Rule& line = lined.drawn.rules[0];
  EXPECT_EQ(line.end.x, Abs::zero());
  EXPECT_GT(line.at.x, one->at.x + one->width);
  EXPECT_LT(line.at.x, two->at.x);
  EXPECT_NEAR(pt(two->at.x - one->at.x), pt(plain.drawn.text("2")->at.x - plain.drawn.text("1")->at.x), 0.01);

  // Reversed cases close with a brace and open with nothing.
  Laid reversed = lay_out("$cases(reverse: #true, a, b)$");
  ASSERT_EQ(reversed.error, "ok");
  EXPECT_EQ(reversed.drawn.count("{"), 0u);
  EXPECT_GE(reversed.drawn.count("}"), 1u);
}

TEST(MathConstructs, FencesAndFractionsSizeToTheirBodies) {
  // An empty body keeps the delimiters' natural glyph; a tall one assembles them from parts.
  Laid natural = lay_out("$($");
  Laid empty = lay_out("$lr(( ))$");
  Laid tall = lay_out("$lr(( #box(height: 3cm, width: 1pt) ))$");
  ASSERT_EQ(empty.error, "ok");
  ASSERT_TRUE(natural.drawn.text("(") && empty.drawn.text("("));
  EXPECT_EQ(empty.drawn.text("(")->glyph, natural.drawn.text("(")->glyph);
  EXPECT_GE(tall.drawn.count("("), 3u);

  // Display fractions push their parts further from the rule than inline ones.
  auto numerator_gap = [](const std::string& markup) {
    Laid laid = lay_out(markup);
    const Drawn::Text* one = laid.drawn.text("1");
    EXPECT_TRUE(one && laid.drawn.rules.size() == 1u) << markup;
    return one && laid.drawn.rules.size() == 1u ? pt(laid.drawn.rules[0].at.y - one->at.y) : 0.0;
  };
  EXPECT_GT(numerator_gap("$ 1/2 $"), numerator_gap("$1/2$") + 1);
  // Horizontally the author's parentheses stay and the slash is a glyph, not a rule.
  Laid horizontal = lay_out("#set math.frac(style: \"horizontal\")\n$(a + b)/c$");
  EXPECT_EQ(horizontal.drawn.count("("), 1u);
  EXPECT_EQ(horizontal.drawn.count("/"), 1u);
}

// A delimiter of a given size takes the math font's first variant at least as tall as the size
// less the 0.1 em it may fall short (1 pt here), and parts only past the last variant.
TEST(MathConstructs, DelimitersTakeTheFirstVariantReachingTheShortTarget) {
  auto paren_at = [](double size) {
    char markup[96];
    std::snprintf(markup, sizeof markup, "#set text(size: 10pt)\n$lr(( x ), size: #%.4fpt)$", size);
    return lay_out(markup);
  };
  Laid natural = paren_at(1);
  const Drawn::Text* paren = natural.drawn.text("(");
  ASSERT_TRUE(paren && paren->item.as_text());
  hb_font_t* font = paren->item.as_text()->font.ttf();
  hb_ot_math_glyph_variant_t variants[16];
  unsigned count = 16;
  hb_ot_math_get_glyph_variants(font, paren->glyph, HB_DIRECTION_BTT, 0, &count, variants);
  ASSERT_GE(count, 3u);
  double upem = hb_face_get_upem(hb_font_get_face(font));
  auto advance = [&](unsigned k) { return variants[k].advance / upem * 10; };
  for (unsigned k = 1; k < count; k++) {
    SCOPED_TRACE(k);
    Laid reached = paren_at(advance(k) + 1 - 0.005);
    ASSERT_TRUE(reached.drawn.text("("));
    EXPECT_EQ(reached.drawn.text("(")->glyph, variants[k].glyph);
    EXPECT_EQ(reached.drawn.count("("), 1u);
    Laid past = paren_at(advance(k) + 1 + 0.005);
    if (k + 1 < count) {
      ASSERT_TRUE(past.drawn.text("("));
      EXPECT_EQ(past.drawn.text("(")->glyph, variants[k + 1].glyph);
    } else {
      EXPECT_GE(past.drawn.count("("), 2u);
    }
  }
}

// The synthetic math font's faults and unusual constructions (see make_test_fonts.py), at 10 pt,
// where 100 font units are 1 pt.
const std::string kTestMath = "#show math.equation: set text(font: \"Test Math\", size: 10pt)\n";

Laid in_test_math(const std::string& markup) { return lay_out(kTestMath + markup, "test-math.ttf"); }

uint16_t glyph_named(const Drawn::Text& text, const char* name) {
  hb_codepoint_t id = 0;
  EXPECT_TRUE(hb_font_get_glyph_from_name(text.item.as_text()->font.ttf(), name, -1, &id)) << name;
  return static_cast<uint16_t>(id);
}

// The drawn glyph of `text` is the font's glyph `name`.
void expect_glyph(const Laid& laid, std::string_view text, const char* name) {
  const Drawn::Text* drawn = laid.drawn.text(text);
  ASSERT_TRUE(drawn && drawn->item.as_text()) << text;
  EXPECT_EQ(drawn->glyph, glyph_named(*drawn, name)) << text;
}

TEST(MathConstructs, ConstructionsOnBothAxesWarnAndStretchNeither) {
  // A request on both axes warns whatever it asks for, even one the glyph already meets.
  for (const char* size : {"200%", "50%", "3cm"}) {
    SCOPED_TRACE(size);
    Laid laid = in_test_math(std::string("$stretch(↕, size: #") + size + ")$");
    ASSERT_EQ(laid.error, "ok");
    EXPECT_EQ(laid.reports,
              "glyph has both vertical and horizontal constructions | this is probably a font bug | please file an "
              "issue at https://runel.dev/issues\n");
    EXPECT_EQ(laid.drawn.count("↕"), 1u);
    expect_glyph(laid, "↕", "both");
  }
  // A request on one axis takes that axis's construction and is no fault.
  Laid tall = in_test_math("$lr(↕, size: #3cm)$");
  EXPECT_EQ(tall.reports, "");
  expect_glyph(tall, "↕", "both.v");
}

TEST(MathConstructs, HorizontalRequestsKeepAGlyphWithOnlyAVerticalConstruction) {
  // ⏞ is 8 pt wide: over one x (5 pt) it is wide enough, over five it is not and cannot grow.
  for (const char* body : {"x", "x x x x x"}) {
    SCOPED_TRACE(body);
    Laid laid = in_test_math(std::string("$overbrace(") + body + ")$");
    ASSERT_EQ(laid.error, "ok");
    EXPECT_EQ(laid.reports, "");
    EXPECT_EQ(laid.drawn.count("⏞"), 1u);
    expect_glyph(laid, "⏞", "vonly");
  }
}

TEST(MathConstructs, AssembliesOfFaultyFonts) {
  // Parts that overlap less than the font's minimum still assemble, with one warning for each glyph
  // however many passes and joints fall short.
  Laid thin = in_test_math("$stretch(∥, size: #3cm) stretch(∥, size: #3cm)$");
  ASSERT_EQ(thin.error, "ok");
  const std::string overlap =
      "glyph has assembly parts with overlap less than minConnectorOverlap | its rendering may appear broken - this "
      "is probably a font bug | please file an issue at https://runel.dev/issues\n";
  EXPECT_EQ(thin.reports, overlap + overlap);
  EXPECT_GE(thin.drawn.count("∥"), 6u);

  // Parts with no overlap to spare: each extender adds 2 pt to the 5 pt of bottom and top, one
  // per pass, up to 1024 of them.
  struct Case {
    const char* size;
    size_t parts;
  };
  const Case cases[] = {{"4.5pt", 2}, {"5.5pt", 3}, {"8.9pt", 4}, {"9.1pt", 5}, {"1000cm", 1026}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Laid flush = in_test_math(std::string("$stretch(⫴, size: #") + c.size + ")$");
    ASSERT_EQ(flush.error, "ok");
    EXPECT_EQ(flush.reports, "");
    ASSERT_EQ(flush.drawn.count("⫴"), c.parts);
    const Drawn::Text* bottom = flush.drawn.text("⫴");
    const Drawn::Text* top = flush.drawn.text("⫴", c.parts - 1);
    EXPECT_EQ(bottom->glyph, glyph_named(*bottom, "flush.b"));
    EXPECT_EQ(top->glyph, glyph_named(*top, "flush.t"));
    EXPECT_NEAR(pt(bottom->at.y - top->at.y), 2.0 * static_cast<double>(c.parts - 1), 1e-6);
  }
}

TEST(MathConstructs, UnstretchableGlyphsRetryWithFewerFeatures) {
  // Under flac and ssty 2 the glyph has no construction. The retry tries (flac, ssty) = (on, 1),
  // (on, 0), (off, 2), (off, 1), (off, 0) in turn; the k-th square has a construction from the
  // k-th of them on, which reaches for the variant tall<k>.
  const char* squares[] = {"■", "□", "▢", "▣", "▤"};
  for (int k = 1; k <= 5; k++) {
    SCOPED_TRACE(k);
    Laid laid = in_test_math("#set text(features: (ssty: 2, flac: 1))\n$stretch(" + std::string(squares[k - 1]) +
                             ", size: #3cm)$");
    ASSERT_EQ(laid.error, "ok");
    EXPECT_EQ(laid.reports, "");
    expect_glyph(laid, squares[k - 1], ("tall" + std::to_string(k)).c_str());
  }
  // From (off, 1) neither flac nor a higher ssty is tried: ▥ has constructions only there, so its
  // ssty 1 form stays as shaped.
  Laid lower = in_test_math("#set text(features: (ssty: 1))\n$stretch(▥, size: #3cm)$");
  ASSERT_EQ(lower.error, "ok");
  expect_glyph(lower, "▥", "r6.s1");
  EXPECT_EQ(lower.drawn.count("▥"), 1u);
}

TEST(MathConstructs, ScriptsTakeTheFontsCornerKerns) {
  // K kerns every corner differently (top right by the height where the script meets it); L is
  // the same glyph without kerns. `kern` is how much further from K than from L the script sits.
  struct Case {
    const char* before;
    const char* after;
    double kern;
  };
  const Case cases[] = {
      {"", "^x", -1.0}, {"", "_x", -2.0}, {"attach(", ", tl: x)", -1.5}, {"attach(", ", bl: x)", -2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    // How far right of the base the script sits.
    auto offset = [&](const char* base, const char* italic) {
      Laid laid = in_test_math(std::string("$") + c.before + base + c.after + "$");
      EXPECT_EQ(laid.error, "ok");
      const Drawn::Text* b = laid.drawn.text(italic);
      const Drawn::Text* x = laid.drawn.text("𝑥");
      EXPECT_TRUE(b && x);
      return b && x ? pt(x->at.x - b->at.x) : 0.0;
    };
    double further = offset("K", "𝐾") - offset("L", "𝐿");
    bool left = c.before[0] != '\0';
    EXPECT_NEAR(left ? -further : further, c.kern, 1e-6);
  }
}

}  // namespace runel::math_constructs_test
