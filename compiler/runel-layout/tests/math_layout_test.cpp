// Equation layout: runs into frames and paragraph pieces, display equations over regions with
// their numbers, font selection and its warnings, and the kinds whose layouts are still to come.
#include <gtest/gtest.h>
#include <hb.h>
#include <oneapi/tbb/global_control.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "element_run.h"
#include "math/equation.h"
#include "math/fragment.h"
#include "math/run.h"
#include "runel/layout/paged_document.h"
#include "runel/library/engine/trace.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/layout/page.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/shape.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/full_worlds.h"

namespace runel::math_layout_test {

using layout_test::ElementRun;
using layout_test::near;
using layout_test::pt;
using test_support::DocumentRun;

// A fragment of the given width and class standing in for a laid-out atom.
MathFragment atom(double width, MathClass cls) {
  FrameFragment frame;
  frame.frame = Frame::soft(pt(width, 10));
  frame.frame.set_baseline(Abs::pt(8));
  // Something to draw, so that the frame is kept where it is pushed.
  frame.frame.push(Point(), FrameItem{Shape{Geometry::rect(pt(1, 1)), std::nullopt, FillRule::NonZero, std::nullopt, Span::detached()}});
  frame.class_ = cls;
  return MathFragment(std::move(frame));
}

// "F<width>" per frame piece, "_<width>" per weak space.
std::string pieces(std::vector<MathFragment> fragments) {
  std::string out;
  for (const InlinePiece& piece : fragments_into_par_items(std::move(fragments))) {
    if (!out.empty()) out += " ";
    if (const Frame* frame = std::get_if<Frame>(&piece)) {
      out += "F" + std::to_string(static_cast<int>(frame->width().to_pt()));
    } else {
      out += "_" + std::to_string(static_cast<int>(std::get<InlineSpace>(piece).amount.to_pt()));
    }
  }
  return out;
}

// A vertical assembly is drawn as one item per part: each keeps its own glyph's advance, also when
// the assembly's advances are kept exactly rather than in font units.
TEST(MathRuns, VerticalPartsKeepTheirOwnAdvances) {
  Font font = test_support::test_font("regular.ttf");
  TextItem item{.font = font.instantiate(FontVariant{}, Abs::pt(10), {}),
                .size = Abs::pt(10),
                .fill = Color(ProcessColor::luma(0)),
                .lang = Lang::english(),
                .region = std::nullopt,
                .text = SharedString("("),
                .glyphs = std::vector<TextGlyph>(2),
                .spans = {},
                .extras = {}};
  item.set_offsets({GlyphOffsets{Em(0), Em(0.5), Em(0)}, GlyphOffsets{Em(0), Em(0.5), Em(0)}});
  const Em advances[] = {Em(0.1234567), Em(0.25)};
  for (size_t i = 0; i < 2; i++) item.set_advance(i, advances[i]);
  ASSERT_FALSE(item.exact_advances().empty());
  Frame frame = MathFragment(GlyphFragment(std::move(item))).into_frame();
  std::vector<Em> drawn;
  for (const auto& [pos, entry] : frame.items()) {
    if (const auto* text = entry.as_text()) {
      ASSERT_EQ(text->glyphs.size(), 1u);
      drawn.push_back(text->advance_of(0));
    }
  }
  EXPECT_EQ(drawn, std::vector<Em>(std::begin(advances), std::end(advances)));
}

TEST(MathRuns, ParagraphPiecesBreakAfterOperatorsAndRelations) {
  using C = MathClass;
  // a + b = c with the operators' spacing as space fragments.
  std::vector<MathFragment> sum;
  sum.push_back(atom(5, C::Alphabetic));
  sum.push_back(MathFragment::space(Abs::pt(2)));
  sum.push_back(atom(6, C::Binary));
  sum.push_back(MathFragment::space(Abs::pt(2)));
  sum.push_back(atom(5, C::Alphabetic));
  sum.push_back(MathFragment::space(Abs::pt(3)));
  sum.push_back(atom(6, C::Relation));
  sum.push_back(MathFragment::space(Abs::pt(3)));
  sum.push_back(atom(5, C::Alphabetic));
  EXPECT_EQ(pieces(std::move(sum)), "F13 _2 F14 _3 F5");

  std::vector<MathFragment> closed;
  closed.push_back(atom(3, C::Opening));
  closed.push_back(atom(5, C::Alphabetic));
  closed.push_back(atom(6, C::Binary));
  closed.push_back(atom(3, C::Closing));
  EXPECT_EQ(pieces(std::move(closed)), "F17");

  std::vector<MathFragment> trailing;
  trailing.push_back(atom(5, C::Alphabetic));
  trailing.push_back(atom(6, C::Binary));
  EXPECT_EQ(pieces(std::move(trailing)), "F11");

  // Two relations in a row break only after the second; a weak space of 0 marks the break.
  std::vector<MathFragment> relations;
  relations.push_back(atom(5, C::Alphabetic));
  relations.push_back(atom(6, C::Relation));
  relations.push_back(atom(6, C::Relation));
  relations.push_back(atom(5, C::Alphabetic));
  EXPECT_EQ(pieces(std::move(relations)), "F17 _0 F5");
  EXPECT_EQ(pieces({}), "");
}

TEST(MathRuns, FramesAndAlignmentPoints) {
  Frame empty = fragments_into_frame({});
  EXPECT_EQ(empty.size(), Size());
  EXPECT_EQ(empty.baseline(), Abs::zero());

  auto [points, total] = alignment_points({Abs::pt(3), Abs::pt(5), Abs::pt(2)});
  ASSERT_EQ(points.size(), 3u);
  EXPECT_TRUE(near(points[0], Abs::pt(3)));
  EXPECT_TRUE(near(points[1], Abs::pt(8)));
  EXPECT_TRUE(near(points[2], Abs::pt(10)));
  EXPECT_TRUE(near(total, Abs::pt(10)));
  EXPECT_TRUE(alignment_points({Abs::pt(4)}).first.empty());

  // Column 0 right-aligned to 3, column 1 left-aligned from 3, column 2 right-aligned to 10.
  std::vector<std::vector<MathFragment>> columns(3);
  columns[0].push_back(atom(1, MathClass::Normal));
  columns[1].push_back(atom(2, MathClass::Normal));
  columns[2].push_back(atom(1, MathClass::Normal));
  Frame row = into_line_frame(std::move(columns), points, Alternator::Right, std::nullopt);
  std::vector<double> xs;
  for (const FrameEntry& entry : row.items()) xs.push_back(entry.first.x.to_pt());
  EXPECT_EQ(xs, (std::vector<double>{2, 3, 9}));
  EXPECT_TRUE(near(row.width(), Abs::pt(10)));

  // Space and tag fragments count nothing towards the height of a run.
  std::vector<MathFragment> spaced;
  spaced.push_back(MathFragment::space(Abs::pt(4)));
  spaced.push_back(atom(2, MathClass::Normal));
  Frame frame = fragments_into_frame(std::move(spaced));
  EXPECT_TRUE(near(frame.size(), pt(6, 10)));
  EXPECT_EQ(frame.baseline(), Abs::pt(8));
}

SourceResult<Fragment> block_layout(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                    Regions regions) {
  return layout_equation_block(elem, engine, locator, styles, regions);
}

std::vector<Abs> heights(const Fragment& fragment) {
  std::vector<Abs> out;
  for (const Frame& frame : fragment.frames()) out.push_back(frame.height());
  return out;
}

TEST(MathEntries, DisplayRowsSpreadOverRegions) {
  ElementRun tall("$ a \\ b \\ c $");
  SourceResult<Fragment> whole = tall.lay_out(block_layout, pt(200, 500));
  ASSERT_TRUE(whole.is_ok()) << layout_test::message(whole);
  ASSERT_EQ(whole.value().frames().size(), 1u);
  Abs full = whole.value().frames()[0].height();

  // Room for two rows but not three: the third goes to the next region, at its top.
  ElementRun split("$ a \\ b \\ c $");
  SourceResult<Fragment> broken = split.lay_out(block_layout, Size(Abs::pt(200), full * 0.7), {500});
  ASSERT_TRUE(broken.is_ok()) << layout_test::message(broken);
  std::vector<Abs> parts = heights(broken.value());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_TRUE(parts[0] < full * 0.7 && parts[0] > parts[1]);

  ElementRun kept("$ a \\ b \\ c $");
  kept.style(BlockElem::set_breakable(false));
  SourceResult<Fragment> whole_again = kept.lay_out(block_layout, Size(Abs::pt(200), full * 0.7), {500});
  ASSERT_TRUE(whole_again.is_ok());
  EXPECT_EQ(heights(whole_again.value()).size(), 1u);

  // Rows taller than every region are never dropped: without more regions they overflow this one,
  // with more, each goes on in the next.
  ElementRun tiny("$ a \\ b $");
  SourceResult<Fragment> overflowing = tiny.lay_out(block_layout, pt(200, 1));
  ASSERT_TRUE(overflowing.is_ok());
  ASSERT_EQ(heights(overflowing.value()).size(), 1u);
  EXPECT_TRUE(heights(overflowing.value())[0] > Abs::pt(1));
  ElementRun spilling("$ a \\ b $");
  SourceResult<Fragment> spilled = spilling.lay_out(block_layout, pt(200, 1), {1, 1});
  ASSERT_TRUE(spilled.is_ok());
  EXPECT_EQ(heights(spilled.value()).size(), 3u);

  ElementRun empty("$ $");
  SourceResult<Fragment> nothing = empty.lay_out(block_layout, pt(200, 500));
  ASSERT_TRUE(nothing.is_ok());
  ASSERT_EQ(nothing.value().frames().size(), 1u);
  EXPECT_EQ(nothing.value().frames()[0].size(), Size());
}

// Where every text item of the page sits, with the groups' offsets applied.
void collect_texts(const Frame& frame, Point offset, std::vector<std::pair<std::string, Point>>& out) {
  for (const FrameEntry& entry : frame.items()) {
    Point at(offset.x + entry.first.x, offset.y + entry.first.y);
    if (entry.second.kind() == FrameItem::Kind::Text) {
      out.emplace_back(entry.second.as_text()->text.str(), at);
    } else if (const GroupItem* group = entry.second.as_group()) {
      collect_texts(group->frame, at, out);
    }
  }
}

std::vector<std::pair<std::string, Point>> page_texts(DocumentRun& run) {
  SourceResult<PagedDocument> document = run.create();
  EXPECT_TRUE(document.is_ok()) << run.error();
  std::vector<std::pair<std::string, Point>> out;
  if (document.is_ok()) collect_texts(document.value().pages[0].frame, Point(), out);
  return out;
}

// A text of exactly `text`; "(N)" stands for any number in parentheses (one layout does not yet
// know the counter's final value).
std::optional<Point> find(const std::vector<std::pair<std::string, Point>>& texts, std::string_view text) {
  for (const auto& [t, p] : texts) {
    if (t == text || (text == "(N)" && t.size() == 3 && t[0] == '(' && t[2] == ')')) return p;
  }
  return std::nullopt;
}

TEST(MathEntries, NumberSitsOnTheEquationsBaseline) {
  DocumentRun run("/math/number.rnl", "#set math.equation(numbering: \"(1)\")\nSome text.\n$ #box[abc] $\n");
  std::vector<std::pair<std::string, Point>> texts = page_texts(run);
  std::optional<Point> abc = find(texts, "abc");
  std::optional<Point> number = find(texts, "(N)");
  ASSERT_TRUE(abc && number) << [&] {
    std::string all;
    for (const auto& [t, p] : texts) all += "[" + t + "]";
    return all;
  }();
  EXPECT_TRUE(near(abc->y, number->y)) << abc->y.to_pt() << " " << number->y.to_pt();
  EXPECT_TRUE(number->x > abc->x);
  EXPECT_EQ(run.warnings(), "");

  // Start-aligned with the number at the start: the equation moves right past it.
  DocumentRun start("/math/start.rnl",
                    "#set math.equation(numbering: \"(1)\", number-align: start)\n#set align(start)\n$ #box[abc] $\n");
  texts = page_texts(start);
  abc = find(texts, "abc");
  number = find(texts, "(N)");
  ASSERT_TRUE(abc && number);
  EXPECT_TRUE(abc->x > number->x);
}

// Where the number goes: its side by the alignment and the text direction, its height by the
// vertical alignment over a two-row equation (𝑎 above, 𝑏 below).
TEST(MathEntries, NumberAlignmentPicksSideAndRow) {
  struct Case {
    const char* settings;
    int row;  // 0 the first row's baseline, 1 the last's, 2 between them
  };
  const Case cases[] = {
      {"", 2},
      {"number-align: left", 2},
      {"number-align: top", 0},
      {"number-align: bottom", 1},
      {"number-align: start + top", 0},
  };
  for (const Case& c : cases) {
    for (bool rtl : {false, true}) {
      std::string markup = std::string(rtl ? "#set text(dir: rtl)\n" : "") + "#set math.equation(numbering: \"(1)\"" +
                           (*c.settings ? ", " : "") + c.settings + ")\n$ a \\ b $\n";
      SCOPED_TRACE(markup);
      DocumentRun run("/math/align.rnl", markup);
      std::vector<std::pair<std::string, Point>> texts = page_texts(run);
      std::optional<Point> a = find(texts, "\U0001D44E");
      std::optional<Point> b = find(texts, "\U0001D44F");
      // Right to left, the parentheses and the digit are runs of their own: the digit stands for it.
      std::optional<Point> number;
      for (const auto& [t, p] : texts)
        if (!number && t.find_first_of("0123456789") != std::string::npos) number = p;
      ASSERT_TRUE(a && b && number) << [&] {
        std::string all;
        for (const auto& [t, p] : texts) all += "[" + t + "]";
        return all;
      }();
      // Left and right are sides of the page; start and end (the default) follow the text.
      std::string settings = c.settings;
      bool right = settings.find("left") != std::string::npos ? false
                   : settings.find("start") != std::string::npos ? rtl
                                                                 : !rtl;
      EXPECT_EQ(number->x > a->x, right);
      if (c.row == 0) {
        EXPECT_TRUE(near(number->y, a->y)) << number->y.to_pt() << " " << a->y.to_pt();
      }
      if (c.row == 1) {
        EXPECT_TRUE(near(number->y, b->y)) << number->y.to_pt() << " " << b->y.to_pt();
      }
      if (c.row == 2) {
        EXPECT_TRUE(number->y > a->y && number->y < b->y);
      }
    }
  }
}

// Three rows over pages that hold two (equations break only when allowed): each page's part
// carries a number, beside its first row when aligned at the top and its last at the bottom.
TEST(MathEntries, EveryRegionOfABrokenEquationIsNumbered) {
  for (const char* align : {"top", "bottom"}) {
    SCOPED_TRACE(align);
    DocumentRun run("/math/pages.rnl", std::string("#set page(height: 60pt, margin: 10pt)\n#set par(leading: 20pt)\n"
                                                   "#show math.equation: set block(breakable: true)\n"
                                                   "#set math.equation(numbering: \"(1)\", number-align: ") +
                                           align + ")\n$ a \\ b \\ c $\n");
    SourceResult<PagedDocument> document = run.create();
    ASSERT_TRUE(document.is_ok()) << run.error();
    ASSERT_EQ(document.value().pages.size(), 2u);
    const char* rows[2][2] = {{"\U0001D44E", "\U0001D44F"}, {"\U0001D450", "\U0001D450"}};
    for (size_t page = 0; page < 2; page++) {
      std::vector<std::pair<std::string, Point>> texts;
      collect_texts(document.value().pages[page].frame, Point(), texts);
      std::optional<Point> row = find(texts, rows[page][std::string(align) == "top" ? 0 : 1]);
      std::optional<Point> number = find(texts, "(N)");
      ASSERT_TRUE(row && number) << page;
      EXPECT_TRUE(near(number->y, row->y)) << page << ": " << number->y.to_pt() << " " << row->y.to_pt();
    }
  }
}

SourceResult<Frame> first_inline_piece(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                       LayoutRegion region) {
  SourceResult<std::vector<InlinePiece>> pieces = layout_equation_inline(elem, engine, locator, styles, region.size);
  if (pieces.is_err()) return Err(pieces.error());
  for (InlinePiece& piece : pieces.value()) {
    if (Frame* frame = std::get_if<Frame>(&piece)) return std::move(*frame);
  }
  return Frame::soft(Size());
}

// An inline equation's line box: never smaller than the text's edges (10 pt up, 3 pt down here),
// and tall content reaches up to 0.7 × leading past it before the box grows.
TEST(MathEntries, InlineEquationsKeepTheTextsEdgesAndTheLeadingSlack) {
  auto lay = [](const char* markup, double leading) {
    ElementRun run(markup);
    run.style(TextElem::set_top_edge(TopEdge::length(Abs::pt(10))));
    run.style(TextElem::set_bottom_edge(BottomEdge::length(Abs::pt(-3))));
    run.style(ParElem::set_leading(Length(Abs::pt(leading))));
    SourceResult<Frame> frame = run.lay_out(first_inline_piece, pt(500, 500));
    EXPECT_TRUE(frame.is_ok()) << markup;
    return frame.is_ok() ? std::move(frame).value() : Frame::soft(Size());
  };
  for (const char* markup : {"$$", "$x$"}) {
    Frame frame = lay(markup, 0);
    EXPECT_TRUE(near(frame.height(), Abs::pt(13))) << markup << ": " << frame.height().to_pt();
    EXPECT_TRUE(near(frame.baseline().value_or(Abs::zero()), Abs::pt(10))) << markup;
  }
  const char* tall = "$#box(height: 60pt, width: 1pt)$";
  Frame tight = lay(tall, 10);
  Frame loose = lay(tall, 20);
  Abs tight_ascent = tight.baseline().value_or(Abs::zero());
  Abs loose_ascent = loose.baseline().value_or(Abs::zero());
  EXPECT_TRUE(near(tight_ascent - loose_ascent, Abs::pt(7))) << tight_ascent.to_pt() << " " << loose_ascent.to_pt();
}

TEST(MathEntries, FontSelectionAndItsWarnings) {
  DocumentRun mono("/math/mono.rnl", "#show math.equation: set text(font: \"DejaVu Sans Mono\")\n$x$\n");
  EXPECT_EQ(mono.error(), "ok");
  EXPECT_NE(mono.warnings().find("current font is not designed for math"), std::string::npos) << mono.warnings();

  DocumentRun unknown("/math/unknown.rnl",
                      "#show math.equation: set text(font: \"No Such Family\", fallback: false)\n$x$\n");
  EXPECT_EQ(unknown.error(), "no font could be found");

  // A family that covers only some characters is never the equation's font.
  DocumentRun covers("/math/covers.rnl",
                     "#show math.equation: set text(font: ((name: \"DejaVu Sans Mono\", covers: \"latin-in-cjk\"), "
                     "\"New Computer Modern Math\"))\n$x$\n");
  EXPECT_EQ(covers.error(), "ok");
  EXPECT_EQ(covers.warnings(), "");
}

// The glyph ids of every text item of exactly `text`, in page order.
void collect_ids(const Frame& frame, std::string_view text, std::vector<uint16_t>& out) {
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.kind() == FrameItem::Kind::Text) {
      const TextItem& item = *entry.second.as_text();
      if (item.text.str() == text && !item.glyphs.empty()) out.push_back(item.glyphs[0].id);
    } else if (const GroupItem* group = entry.second.as_group()) {
      collect_ids(group->frame, text, out);
    }
  }
}

TEST(MathLayouts, LargeOperatorsGrowAndTakeLimitsInDisplay) {
  DocumentRun run("/math/large.rnl", "$sum_(i=1)^n i$ and $integral_0^1 x$\n$ sum_(i=1)^n i $\n$ integral_0^1 x $\n");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << run.error();
  const Frame& page = document.value().pages[0].frame;
  for (const char* op : {"\u2211", "\u222B"}) {
    std::vector<uint16_t> ids;
    collect_ids(page, op, ids);
    ASSERT_EQ(ids.size(), 2u) << op;
    EXPECT_NE(ids[0], ids[1]) << op << ": the display operator is a larger variant";
  }
  std::vector<std::pair<std::string, Point>> texts;
  collect_texts(page, Point(), texts);
  std::vector<Point> sums;
  std::vector<Point> uppers;
  for (const auto& [t, p] : texts) {
    if (t == "\u2211") sums.push_back(p);
    if (t == "\U0001D45B") uppers.push_back(p);
  }
  ASSERT_EQ(sums.size(), 2u);
  ASSERT_EQ(uppers.size(), 2u);
  // Inline the upper attachment is a script after the sign; in display a limit above it.
  EXPECT_TRUE(uppers[0].x > sums[0].x + Abs::pt(5));
  EXPECT_TRUE(uppers[1].x - sums[1].x < uppers[0].x - sums[0].x);
  EXPECT_TRUE(uppers[1].y < sums[1].y - Abs::pt(8));
  EXPECT_EQ(run.warnings(), "");
}

// Misses of a memo so far in this process.
uint64_t misses_of(std::string_view name) {
  struct Query {
    std::string_view name;
    uint64_t misses = 0;
  } query{name};
  memo::for_each_cache(
      [](const memo::CacheBase& cache, void* context) {
        auto* q = static_cast<Query*>(context);
        if (cache.name() == q->name) q->misses = cache.misses();
      },
      &query);
  return query.misses;
}

// A symbol's fragment and its stretchable body are built once for all its repeats under one chain,
// while another chain (a script's smaller size and its script-style feature) builds them again.
TEST(MathLayouts, RepeatedSymbolsAreBuiltOnce) {
  // Sequentially: paragraphs laid out ahead on several threads may build the same symbol at once.
  tbb::global_control sequential(tbb::global_control::max_allowed_parallelism, 1);
  for (std::string_view memo : {"math_glyph", "math_stretchable_glyph"}) {
    SCOPED_TRACE(memo);
    memo::evict(0);
    uint64_t before = misses_of(memo);
    DocumentRun run("/math/repeat.rnl", "$x + x + x + x$\n\n$x + x$");
    ASSERT_TRUE(run.create().is_ok()) << run.error();
    EXPECT_EQ(misses_of(memo) - before, 2u);
    DocumentRun script("/math/script.rnl", "$x + x^x$");
    ASSERT_TRUE(script.create().is_ok()) << script.error();
    EXPECT_EQ(misses_of(memo) - before, 3u);
  }
}

// What memoised math work warns comes back with its entries: a warm layout over the same memo
// warns as the cold one did, while it builds no glyph again.
TEST(MathLayouts, AWarmLayoutWarnsAsTheColdOne) {
  memo::evict(0);
  const std::string text = "#show math.equation: set text(font: \"DejaVu Sans Mono\")\n$x + sum_(i) y$\n";
  std::string cold;
  for (const char* pass : {"cold", "warm"}) {
    SCOPED_TRACE(pass);
    const uint64_t before = misses_of("math_glyph");
    DocumentRun run("/math/warm-warning.rnl", text);
    ASSERT_EQ(run.error(), "ok");
    EXPECT_NE(run.warnings().find("current font is not designed for math"), std::string::npos) << run.warnings();
    if (cold.empty()) {
      cold = run.warnings();
      EXPECT_GT(misses_of("math_glyph"), before);
    } else {
      EXPECT_EQ(run.warnings(), cold);
      EXPECT_EQ(misses_of("math_glyph"), before);
    }
  }
  memo::evict(0);
}

// The first glyph of every text item but the spaces, in drawing order, and the font that draws it.
struct DrawnGlyph {
  std::string text;
  uint16_t id = 0;
  hb_font_t* font = nullptr;
  std::string family;
};

void collect_glyphs(const Frame& frame, std::vector<DrawnGlyph>& out) {
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.kind() == FrameItem::Kind::Text) {
      const TextItem& item = *entry.second.as_text();
      if (!item.glyphs.empty() && item.text.str() != " ") {
        out.push_back({item.text.str(), item.glyphs[0].id, item.font.ttf(), item.font.font().info().family});
      }
    } else if (const GroupItem* group = entry.second.as_group()) {
      collect_glyphs(group->frame, out);
    }
  }
}

uint16_t nominal(hb_font_t* font, char32_t c) {
  hb_codepoint_t id = 0;
  hb_font_get_nominal_glyph(font, c, &id);
  return static_cast<uint16_t>(id);
}

// A dotless letter draws the font's dotless glyph, italic unless set upright; bold has no dotless
// forms, so a bold one stays the italic dotless letter.
TEST(MathLayouts, DotlessLettersDrawTheirDotlessGlyphs) {
  DocumentRun run("/math/dotless.rnl",
                  "#set text(size: 30pt)\n$\u0131 \u0237 i j upright(\u0131)$ $\U0001D6A4 \u0131$ $bold(dotless.i)$\n");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << run.error();
  std::vector<DrawnGlyph> drawn;
  collect_glyphs(document.value().pages[0].frame, drawn);
  const char32_t expected[] = {U'\U0001D6A4', U'\U0001D6A5', U'\U0001D456', U'\U0001D457',
                               U'\u0131',     U'\U0001D6A4', U'\U0001D6A4', U'\U0001D6A4'};
  ASSERT_EQ(drawn.size(), std::size(expected));
  for (size_t k = 0; k < drawn.size(); k++) {
    SCOPED_TRACE(k);
    uint16_t want = nominal(drawn[k].font, expected[k]);
    ASSERT_NE(want, 0);
    EXPECT_EQ(drawn[k].id, want) << drawn[k].text;
  }
  EXPECT_NE(nominal(drawn[0].font, U'\U0001D6A4'), nominal(drawn[0].font, U'\U0001D456'));
}

// Text that no font of the equation shows is drawn as the first font's missing glyphs, as running
// text is; a text that the first family lacks moves to the next one as a whole.
TEST(MathLayouts, GlyphsNoFontShowsAreMissingGlyphsOfTheFirstFont) {
  struct Case {
    const char* markup;
    const char* family;
    bool missing;
  };
  const Case cases[] = {
      {"#show math.equation: set text(font: \"Libertinus Serif\", fallback: false)\n$x + y$\n", "Libertinus Serif",
       true},
      {"#show math.equation: set text(font: (\"Libertinus Serif\", \"New Computer Modern Math\"))\n$x + y$\n",
       "New Computer Modern Math", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    DocumentRun run("/math/missing.rnl", c.markup);
    SourceResult<PagedDocument> document = run.create();
    ASSERT_TRUE(document.is_ok()) << run.error();
    std::vector<DrawnGlyph> drawn;
    collect_glyphs(document.value().pages[0].frame, drawn);
    ASSERT_EQ(drawn.size(), 3u);
    for (size_t k : {0u, 2u}) {
      EXPECT_EQ(drawn[k].id == 0, c.missing) << drawn[k].text;
      EXPECT_EQ(drawn[k].family, c.family) << drawn[k].text;
    }
    EXPECT_NE(drawn[1].id, 0) << "the plus sign is in every family";
  }
}

// However the primes are written, the error points at them.
TEST(MathLayouts, TooManyPrimesFailAtTheirElement) {
  struct Case {
    std::string markup;
    const char* at;
  };
  const std::string marks(5000, '\'');
  const Case cases[] = {
      {"$x" + marks + "$\n", nullptr},
      {"$x#math.primes(5)$ $x#math.primes(100000)$\n", "math.primes(100000)"},
      {"#math.equation(math.primes(5000))\n", "math.primes(5000)"},
      {"#let p = math.primes(5000)\n$x^#p$\n", "math.primes(5000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup.substr(0, 40));
    DocumentRun run("/math/primes.rnl", c.markup);
    SourceResult<PagedDocument> document = run.create();
    ASSERT_FALSE(document.is_ok());
    EXPECT_EQ(document.error()[0].message, "too many primes (at most 4096)");
    std::optional<IndexRange> range = diag_span_range(&run.world(), document.error()[0].span);
    ASSERT_TRUE(range);
    std::string_view text = run.world().source(run.world().main()).value().text();
    EXPECT_EQ(text.substr(range->first, range->second - range->first), c.at ? std::string_view(c.at) : marks);
  }
}

TEST(MathLayouts, TablesCheckTheirLinesAndWarnOfLineBreaks) {
  DocumentRun bad_row("/math/hline.rnl", "$mat(1, 2; 3, 4, augment: #(hline: 3))$\n");
  EXPECT_EQ(bad_row.error(), "cannot draw a horizontal line at offset 3 in a matrix with 2 rows");
  DocumentRun bad_column("/math/vline.rnl", "$mat(1, 2, 3, augment: #(vline: -4))$\n");
  EXPECT_EQ(bad_column.error(), "cannot draw a vertical line at offset -4 in a matrix with 3 columns");
  DocumentRun breaks("/math/breaks.rnl", "$vec(a \\ b)$\n");
  EXPECT_EQ(breaks.error(), "ok");
  EXPECT_EQ(breaks.warnings(), "linebreaks are ignored in elements\n");
  DocumentRun fine("/math/tables.rnl", "$ mat(1, 2; 3, 4) + vec(a, b) + cases(1 &\"if\" x, 0) + mat() $\n");
  EXPECT_EQ(fine.error(), "ok");
  EXPECT_EQ(fine.warnings(), "");
}

}  // namespace runel::math_layout_test
