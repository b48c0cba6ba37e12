// Building lines from a prepared paragraph: trimming, reshaping at the edges, hyphens, fallback
// text for empty lines, weak spacing at the edges, and the line measures.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "layout_world.h"
#include "runel/layout/inline_line.h"
#include "runel/layout/linebreak.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/tag.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_item.h"

namespace runel::inline_line_test {

using test_support::LayoutWorld;
using layout_test::Paragraph;
using layout_test::shown_text;
using test_support::text;
using layout_test::text_styles;

// The second field marks the spacing as weak; the fractional spacing in the justification test
// leaves it unset.
Content weak(double pt) { return pack(HElem{Spacing(Rel<Length>(Length(Abs::pt(pt)))), std::optional<bool>(true)}); }

// Same font as the plain `text_styles` calls, so cases built from this differ by language alone.
// The tag must parse, since the result is released without a check.
Styles language(std::string_view lang) {
  Styles styles = text_styles({"Libertinus Serif"});
  styles.push(TextElem::set_lang(Lang::parse(lang).release_value()));
  return styles;
}

TEST(InlineLine, TrailingSpaceStaysShapedButTakesNoWidth) {
  LayoutWorld world;
  Paragraph par(world, {text("word next")}, text_styles({"Libertinus Serif"}));
  // The range counts bytes of the paragraph's text and includes the space: 0 to 5 is "word ".
  InlineLine line = build_line(world.engine(), par.prepared, {0, 5}, Breakpoint::normal(), nullptr);
  ASSERT_EQ(line.items.size(), 1u);
  const ShapedText& run = *line.items[0].item().text();
  EXPECT_EQ(run.text, "word ");
  // `size()` counts the four glyphs left after trimming, while `list()` still holds five, the
  // space included. Keeping the two counts apart is what lets the space stay in the run without
  // adding to the line.
  EXPECT_EQ(run.glyphs.size(), 4u);
  EXPECT_EQ(run.glyphs.list().size(), 5u);
  // The reference line stops before the space. Equal widths show that the trimmed space adds
  // nothing at all, not merely little.
  InlineLine word = build_line(world.engine(), par.prepared, {0, 4}, Breakpoint::normal(), nullptr);
  EXPECT_EQ(line.width, word.width);
  EXPECT_FALSE(line.justify);
}

// Lines of mixed direction that do not start the paragraph: runs come in visual order and the
// trailing space goes to the paragraph's level.
TEST(InlineLine, MixedDirectionLinesInsideTheParagraph) {
  LayoutWorld world;
  const std::string hebrew = "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd";
  Paragraph par(world, {text("ab " + hebrew + " cd ef")}, text_styles({"Libertinus Serif"}));
  size_t start = 3;
  // Offsets are bytes. The Hebrew takes 8 letters of two bytes plus a space, 17 in all, so the
  // line runs from 3 to 3 + 17 + 4 = 24.
  size_t end = start + hebrew.size() + 4;  // through "cd "
  InlineLine line = build_line(world.engine(), par.prepared, {start, end}, Breakpoint::normal(), nullptr);
  EXPECT_EQ(shown_text(line), hebrew + " cd ");
  // This line ends at 3 + 17 + 1 = 21, just before "cd". The closing space has right-to-left text
  // in front of it, yet it must still come out after the Hebrew run.
  InlineLine rtl_end = build_line(world.engine(), par.prepared, {start, start + hebrew.size() + 1},
                                  Breakpoint::normal(), nullptr);
  EXPECT_EQ(shown_text(rtl_end), hebrew + " ");
}

// A right-to-left run inside a left-to-right paragraph sits between U+202B and U+202C; on a line
// that ends there, before more text, the run's trailing space and the U+202C go to the
// paragraph's level, after the run.
TEST(InlineLine, TrailingEmbeddingControlsTakeTheParagraphLevel) {
  LayoutWorld world;
  Styles ltr = text_styles({"Libertinus Serif"});
  Styles rtl = text_styles({"Libertinus Serif"});
  rtl.push(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
  // The children below hold pointers into this vector, so it must keep its size and stay alive
  // while they are in use.
  std::vector<Content> contents{text("ab "), text("\u05e9\u05dc\u05d5\u05dd "), text("cd")};
  std::vector<std::pair<const Content*, StyleChain>> children{
      {&contents[0], StyleChain(ltr)}, {&contents[1], StyleChain(rtl)}, {&contents[2], StyleChain(ltr)}};
  // The paragraph is put together by hand here because its three pieces need two different style
  // chains, while `Paragraph` takes one set of styles for all its contents.
  InlineConfig config;
  SplitLocator locator(0, nullptr);
  CollectedInline collected =
      collect_inline_items(children, world.engine(), locator, config, Size(Abs::pt(300), Abs::pt(100))).value();
  PreparedParagraph prepared = prepare_paragraph(world.engine(), config, std::move(collected));
  // U+202C takes three bytes in UTF-8, so the line ends just behind it. Had `find` missed, `npos +
  // 3` would wrap round to 2 and the next assertion would stop the test.
  size_t end = prepared.text->find("\u202C") + 3;
  ASSERT_EQ(prepared.text->substr(end), "cd");
  InlineLine line = build_line(world.engine(), prepared, {0, end}, Breakpoint::normal(), nullptr);
  std::vector<std::string_view> texts;
  for (const LineEntry& entry : line.items) {
    if (const ShapedText* run = entry.item().text()) texts.push_back(run->text);
  }
  // This must stop the test on a short list, because `size() - 2` below would wrap round for fewer
  // than two entries.
  ASSERT_GE(texts.size(), 3u);
  // The space and the control come as two separate runs behind the Hebrew one, in that order.
  EXPECT_EQ(texts[texts.size() - 2], " ");
  EXPECT_EQ(texts.back(), "\u202C");
}

TEST(InlineLine, MandatoryBreakDropsTheNewlineAndEmptyLinesKeepAFallback) {
  LayoutWorld world;
  Paragraph par(world, {text("ab\n\ncd")}, text_styles({"Libertinus Serif"}));
  // Bytes 0 to 3 are "ab" and its newline, so the break character lies inside the range and has to
  // be dropped from what is shown.
  InlineLine first = build_line(world.engine(), par.prepared, {0, 3}, Breakpoint::mandatory(), nullptr);
  EXPECT_EQ(shown_text(first), "ab");
  // Bytes 3 to 4 hold nothing but the second newline. Dropping it leaves no text, and the line
  // must still get one item.
  InlineLine empty = build_line(world.engine(), par.prepared, {3, 4}, Breakpoint::mandatory(), nullptr);
  ASSERT_EQ(empty.items.size(), 1u);
  ASSERT_NE(empty.items[0].item().text(), nullptr);
  // The fallback is a text item without glyphs: code that looks for a text run on the line finds
  // one, and the width stays zero.
  EXPECT_TRUE(empty.items[0].item().text()->glyphs.list().empty());
  EXPECT_EQ(empty.width, Abs::zero());
}

TEST(InlineLine, HardHyphenRepeatsInSomeLanguages) {
  struct Case {
    const char* lang;
    const char* next;
    bool repeated;
  };
  // The two Spanish cases differ only in the capital: the hyphen is repeated before "si" but not
  // before "Si". English does not repeat it even before a small letter.
  for (Case c : {Case{"pl", "tak", true}, Case{"en", "yes", false}, Case{"es", "si", true}, Case{"es", "Si", false}}) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.next);
    LayoutWorld world;
    std::string all = std::string("half-") + c.next;
    Paragraph par(world, {text(all)}, language(c.lang));
    // Bytes 0 to 5 are "half-". The hyphen is part of the text, so the line reports a hard dash
    // and not the soft one that hyphenation gives.
    InlineLine first = build_line(world.engine(), par.prepared, {0, 5}, Breakpoint::normal(), nullptr);
    EXPECT_EQ(first.dash, Dash::Hard);
    // The line before is handed in because the decision needs it: its dash tells this line that a
    // hyphen may have to be repeated at its start.
    InlineLine second = build_line(world.engine(), par.prepared, {5, all.size()}, Breakpoint::mandatory(), &first);
    ASSERT_FALSE(second.items.empty());
    // A repeated hyphen is recognised by key 0 on the first entry. Without the repeat, the line
    // opens with an item of the paragraph, whose key must not be 0.
    EXPECT_EQ(second.items[0].key() == 0, c.repeated);
    if (c.repeated) {
      EXPECT_EQ(second.items[0].item().text()->text, "-");
    }
  }
}

// The first-fit breaker measures candidates without building them. Every candidate from every
// breakpoint, asked in the breaker's order through one measurer (so that sums carried on and
// started again both run), must have the built line's width to the bit, after the line before.
TEST(InlineLine, MeasuredWidthsAreTheBuiltLinesBitForBit) {
  struct Piece {
    std::string text;
    double size = 11;
    // Puts 3pt of weak spacing after the piece, so that candidates can begin or end at such
    // spacing.
    bool weak_after = false;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    const char* lang = "en";
  };
  const std::vector<Case> cases{
      {"ligatures and spaces", {{"office affine flow,  spaced   twice and more words to fill the line"}}},
      {"sizes change inside lines", {{"small words here ", 9}, {"large words follow them ", 14}, {"and back again", 11}}},
      {"weak spacing at the edges", {{"ab cd ", 11, true}, {"ef gh ", 11, true}, {"ij"}}},
      {"quotes to tighten", {{"\u201Cquoted\u201D words and \u2018more\u2019 \uFF08wide\uFF09 end"}}},
      {"cjk", {{"\u6F22\u5B57\u306E\u30C6\u30AD\u30B9\u30C8\u3001latin \u6DF7\u5728\u3002"}}, "ja"},
      {"right to left", {{"ab \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd cd"}}},
      {"hard hyphen repeated", {{"half-tak half-way"}}, "pl"},
      {"soft hyphen and newline", {{"co\u00ADoperate now\nthen more"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutWorld world;
    // Contents and styles are filled completely before the next loop takes addresses of the
    // contents; a later `push_back` could move them.
    std::vector<Content> contents;
    std::deque<Styles> styles;
    for (const Piece& piece : c.pieces) {
      styles.push_back(language(c.lang));
      styles.back().push(TextElem::set_size(TextSize{Length(Abs::pt(piece.size))}));
      contents.push_back(text(piece.text));
      if (piece.weak_after) contents.push_back(weak(3));
    }
    std::vector<std::pair<const Content*, StyleChain>> children;
    size_t piece = 0;
    for (const Content& content : contents) {
      // The index moves on after a text element, so weak spacing takes the styles of the piece
      // that follows it. With three pieces and spacing after the first two, the five children use
      // styles 0, 1, 1, 2, 2. The clamp would matter for spacing after the last piece, where the
      // index would be 3.
      children.push_back({&content, StyleChain(styles[std::min(piece, styles.size() - 1)])});
      if (content.is<TextElem>()) ++piece;
    }
    InlineConfig config;
    SplitLocator locator(0, nullptr);
    CollectedInline collected =
        collect_inline_items(children, world.engine(), locator, config, Size(Abs::pt(300), Abs::pt(100))).value();
    PreparedParagraph prepared = prepare_paragraph(world.engine(), config, std::move(collected));

    std::vector<std::pair<size_t, Breakpoint>> ends;
    breakpoints(prepared, [&](size_t end, Breakpoint bp) { ends.emplace_back(end, bp); });
    ASSERT_GE(ends.size(), 2u);
    // One measurer serves all candidates of the case. A new one for each would never run the path
    // that carries sums on from the candidate before.
    LineWidths widths(prepared);
    size_t compared = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
      size_t start = i == 0 ? 0 : ends[i - 1].first;
      std::optional<InlineLine> before;
      // The line before runs from the breakpoint two back, or from 0 when there is none, to this
      // start, and ends with that breakpoint's own kind. It matters for the Polish case, where a
      // hard hyphen at its end is repeated on the next line and adds to the width.
      if (i > 0) before = build_line(world.engine(), prepared, {i == 1 ? 0 : ends[i - 2].first, start}, ends[i - 1].second, nullptr);
      const InlineLine* pred = before ? &*before : nullptr;
      // With the start fixed, the end moves outwards one breakpoint at a time, so each candidate
      // extends the one before; the next `i` begins afresh from a later start.
      for (size_t j = i; j < ends.size(); ++j) {
        auto [end, bp] = ends[j];
        Abs built = build_line(world.engine(), prepared, {start, end}, bp, pred).width;
        Abs measured = widths.measure(world.engine(), {start, end}, bp, pred);
        // Comparing the raw bits is stricter than `==` on doubles: it tells -0.0 from 0.0 and lets
        // no rounding difference pass, such as one from adding the same widths in another order.
        EXPECT_EQ(std::bit_cast<uint64_t>(measured.to_raw()), std::bit_cast<uint64_t>(built.to_raw()))
            << start << ".." << end << ": " << measured.to_raw() << " vs " << built.to_raw();
        ++compared;
      }
    }
    // Guards against a case that compares next to nothing. Two breakpoints already give 2 + 1 = 3
    // candidates.
    EXPECT_GE(compared, 3u);
  }
}

TEST(InlineLine, HyphenationAddsATrailingHyphen) {
  LayoutWorld world;
  Paragraph par(world, {text("hyphenation")}, text_styles({"Libertinus Serif"}));
  // The word has 11 letters, and the break after "hyphen" leaves 6 before it and 5 behind, the two
  // numbers given here.
  InlineLine line = build_line(world.engine(), par.prepared, {0, 6}, Breakpoint::hyphen(6, 5), nullptr);
  EXPECT_EQ(line.dash, Dash::Soft);
  ASSERT_EQ(line.items.size(), 2u);
  // The hyphen is no item of the paragraph, so its entry carries the largest `size_t` as key, at
  // the opposite end from the 0 of a repeated hyphen at a line's start.
  EXPECT_EQ(line.items[1].key(), std::numeric_limits<size_t>::max());
  EXPECT_EQ(line.items[1].item().text()->text, "\u00AD");
  // The same range with a normal break is the measure here: the hyphen has to count towards the
  // width, or the breaker would accept lines that run over.
  EXPECT_GT(line.width, build_line(world.engine(), par.prepared, {0, 6}, Breakpoint::normal(), nullptr).width);
}

TEST(InlineLine, WeakSpacingGoesAtTheEdgesUnlessATagPrecedes) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  Paragraph plain(world, {weak(5), text("x"), weak(3)}, styles);
  InlineLine line = build_line(world.engine(), plain.prepared, {0, plain.text().size()}, Breakpoint::mandatory(), nullptr);
  // Of the three contents only the text is left, so the spacing went at both edges, the 5pt in
  // front and the 3pt behind.
  ASSERT_EQ(line.items.size(), 1u);
  EXPECT_NE(line.items[0].item().text(), nullptr);

  Paragraph tagged(world, {TagElem::packed(Tag::end(Location(u128{3}), 3)), weak(5), text("x")}, styles);
  InlineLine kept = build_line(world.engine(), tagged.prepared, {0, tagged.text().size()}, Breakpoint::mandatory(), nullptr);
  // Tag, spacing and text all stay. Only what stands in front of the 5pt spacing differs from the
  // paragraph above, so the tag is what keeps it.
  ASSERT_EQ(kept.items.size(), 3u);
  EXPECT_NE(kept.items[1].item().absolute(), nullptr);
}

// An opening bracket starting a Chinese line and a full stop ending a Japanese one give up the
// half space they carry (the built-in fonts show both as missing glyphs of one advance).
TEST(InlineLine, CjkPunctuationAtTheLineEdgesLosesItsHalfSpace) {
  LayoutWorld world;
  Paragraph chinese(world, {text("\u300C\u4E2D\u6587")}, language("zh"));
  const ShapedGlyph& open = chinese.prepared.items[0].second.text()->glyphs.as_slice()[0];
  // The bracket must have space to give on its first side to begin with; with zero here, the
  // comparisons below would hold even if nothing were tightened.
  ASSERT_GT(open.adjustability.shrinkability.first, Em::zero());
  InlineLine started = build_line(world.engine(), chinese.prepared, {0, chinese.text().size()},
                                  Breakpoint::mandatory(), nullptr);
  const ShapedGlyph& tightened = started.items[0].item().text()->glyphs.as_slice()[0];
  EXPECT_EQ(tightened.x_advance, open.x_advance - open.adjustability.shrinkability.first);
  // The space lies in front of the bracket, so the offset moves back by the same amount as the
  // advance. Cutting the advance alone would leave the bracket where it was and draw the next
  // glyph too close to it.
  EXPECT_EQ(tightened.x_offset, open.x_offset - open.adjustability.shrinkability.first);
  // Once given up, the space may not be offered again, or justification would take it a second
  // time.
  EXPECT_EQ(tightened.adjustability.shrinkability.first, Em::zero());

  Paragraph japanese(world, {text("\u65E5\u672C\u3002")}, language("ja"));
  // Index 2 is the full stop, the third character of the text. The reference points into the
  // prepared paragraph, which lets the last check see whether building a line changed it.
  const ShapedGlyph& stop = japanese.prepared.items[0].second.text()->glyphs.as_slice()[2];
  ASSERT_GT(stop.adjustability.shrinkability.second, Em::zero());
  InlineLine ended = build_line(world.engine(), japanese.prepared, {0, japanese.text().size()},
                                Breakpoint::mandatory(), nullptr);
  const ShapedGlyph& last = ended.items.back().item().text()->glyphs.as_slice().back();
  // Here the space lies behind the glyph, so it is the advance that shrinks, by the amount of the
  // second side.
  EXPECT_EQ(last.x_advance, stop.x_advance - stop.adjustability.shrinkability.second);
  EXPECT_EQ(last.adjustability.shrinkability.second, Em::zero());
  // The paragraph's own glyphs stay as prepared.
  EXPECT_GT(stop.adjustability.shrinkability.second, Em::zero());
}

TEST(InlineLine, Measures) {
  LayoutWorld world;
  Paragraph par(world, {text("a b c")}, text_styles({"Libertinus Serif"}));
  InlineLine line = build_line(world.engine(), par.prepared, {0, 5}, Breakpoint::mandatory(), nullptr);
  // The two spaces between the letters give the line room in both directions, even though nothing
  // asked for justification.
  EXPECT_GT(line.stretchability(), Abs::zero());
  EXPECT_GT(line.shrinkability(), Abs::zero());
  EXPECT_EQ(line.fr().get(), 0.0);
  Abs sum = Abs::zero();
  for (const LineEntry& entry : line.items) sum += natural_width(entry.item());
  // The comparison is exact, so the width has to be the sum of the items' natural widths added in
  // line order.
  EXPECT_EQ(line.width, sum);
}

// The line's frame: the x of its first and the right edge of its last nested frame.
struct Placed {
  Abs first_x;
  Abs last_right;
  size_t tags = 0;
};
Placed placed(const Frame& frame) {
  // The infinities let the first text item set both edges. A frame without text items keeps them,
  // which makes a position check on it fail instead of passing by chance.
  Placed out{Abs::inf(), -Abs::inf()};
  // Soft child frames merge into the line: their text items sit in it directly.
  for (const FrameEntry& entry : frame.items()) {
    if (const auto* text = entry.second.as_text()) {
      out.first_x = out.first_x.min(entry.first.x);
      out.last_right = out.last_right.max(entry.first.x + text->width());
    } else if ((entry.second.kind() == FrameItem::Kind::Tag)) {
      // The check sits in the helper, so each test that calls `placed` also verifies that the tags
      // lie on the baseline.
      EXPECT_EQ(entry.first.y, frame.baseline().value());
      // Start and end tags both count, so one element on the line adds two.
      ++out.tags;
    }
  }
  return out;
}

SplitLocator root_locator() { return SplitLocator(0, nullptr); }

TEST(InlineCommit, PunctuationHangsIntoTheMargin) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  InlineConfig end;
  end.align = FixedAlignment::End;
  Paragraph par(world, {text("ab.")}, styles, end);
  InlineLine line = build_line(world.engine(), par.prepared, {0, 3}, Breakpoint::mandatory(), nullptr);
  const ShapedGlyph& stop = line.items[0].item().text()->glyphs.as_slice().back();
  // The advance is in em and becomes a length at the glyph's own size. Four fifths of it is
  // expected to stand out past the margin.
  Abs hang = stop.x_advance.at(stop.size) * 0.8;
  SplitLocator locator = root_locator();
  Frame frame = commit_line(world.engine(), par.prepared, line, Abs::pt(100), Abs::pt(50), locator).value();
  // The line is aligned to the end of 100pt, so its right edge lands at 100pt plus the overhang.
  // The tolerance covers rounding in the sums.
  EXPECT_NEAR(placed(frame).last_right.to_pt(), (Abs::pt(100) + hang).to_pt(), 1e-6);

  // Start alignment shows nothing of it.
  Paragraph start(world, {text("ab.")}, styles);
  InlineLine start_line = build_line(world.engine(), start.prepared, {0, 3}, Breakpoint::mandatory(), nullptr);
  Frame start_frame = commit_line(world.engine(), start.prepared, start_line, Abs::pt(100), Abs::pt(50), locator).value();
  EXPECT_EQ(placed(start_frame).first_x, Abs::zero());

  // A lone comma does not hang.
  Paragraph comma(world, {text(",")}, styles, end);
  // The comma is the only glyph on its line, and its right edge stays at exactly the 100pt margin,
  // within rounding.
  InlineLine comma_line = build_line(world.engine(), comma.prepared, {0, 1}, Breakpoint::mandatory(), nullptr);
  Frame comma_frame = commit_line(world.engine(), comma.prepared, comma_line, Abs::pt(100), Abs::pt(50), locator).value();
  EXPECT_NEAR(placed(comma_frame).last_right.to_pt(), 100.0, 1e-6);
}

TEST(InlineCommit, JustificationShrinksAtMostFullyAndStretches) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  InlineConfig justify;
  justify.justify = true;
  Paragraph par(world, {text("aa bb cc dd")}, styles, justify);
  // The range covers the whole text, 11 bytes, but ends in a normal break; the assertion below
  // makes sure the line really is to be justified.
  InlineLine line = build_line(world.engine(), par.prepared, {0, 11}, Breakpoint::normal(), nullptr);
  ASSERT_TRUE(line.justify);
  SplitLocator locator = root_locator();
  // Stretched to the full width.
  Frame wide = commit_line(world.engine(), par.prepared, line, line.width + Abs::pt(30), Abs::pt(50), locator).value();
  EXPECT_NEAR(placed(wide).last_right.to_pt(), (line.width + Abs::pt(30)).to_pt(), 1e-6);
  // Far too narrow: the spaces shrink fully and the line stays overfull.
  Frame narrow = commit_line(world.engine(), par.prepared, line, Abs::pt(1), Abs::pt(50), locator).value();
  // The right edge stops at the natural width less all the line can shrink, far beyond the 1pt on
  // offer: text is not squeezed further to fit.
  EXPECT_NEAR(placed(narrow).last_right.to_pt(), (line.width - line.shrinkability()).to_pt(), 1e-6);

  // Fractional spacing takes what is left instead.
  Content fill = pack(HElem{Spacing(Fr(1.0)), std::nullopt});
  Paragraph fractional(world, {text("aa bb"), fill, text("cc")}, styles, justify);
  InlineLine fr_line =
      build_line(world.engine(), fractional.prepared, {0, fractional.text().size()}, Breakpoint::normal(), nullptr);
  Frame fr_frame =
      commit_line(world.engine(), fractional.prepared, fr_line, fr_line.width + Abs::pt(40), Abs::pt(50), locator).value();
  // The words keep their natural widths.
  const auto& first_item = fr_frame.items()[0].second.as_text();
  // The first item contains a space that could stretch. Its exactly natural width shows that the
  // fractional spacing took all of the 40pt.
  EXPECT_EQ(first_item->width(), natural_width(fr_line.items[0].item()));
  EXPECT_NEAR(placed(fr_frame).last_right.to_pt(), (fr_line.width + Abs::pt(40)).to_pt(), 1e-6);
}

// Past what the glyphs may stretch, a justified line spreads the rest over its justifiable glyphs,
// but a CJK character at the line's end takes no share.
TEST(InlineCommit, ExtraJustificationSkipsACjkCharacterAtTheEnd) {
  LayoutWorld world;
  InlineConfig justify;
  justify.justify = true;
  Paragraph par(world, {text("\u4E2D\u6587\u5B57")}, language("zh"), justify);
  InlineLine line = build_line(world.engine(), par.prepared, {0, par.text().size()}, Breakpoint::normal(), nullptr);
  ASSERT_TRUE(line.justify);
  // With nothing to stretch, the whole 30pt has to come from the extra share per glyph, which
  // keeps the numbers below simple.
  ASSERT_EQ(line.stretchability(), Abs::zero());
  // Three characters, but the last one does not count.
  EXPECT_EQ(line.justifiables(), 2u);
  SplitLocator locator = root_locator();
  Frame frame = commit_line(world.engine(), par.prepared, line, line.width + Abs::pt(30), Abs::pt(50), locator).value();
  EXPECT_NEAR(placed(frame).last_right.to_pt(), (line.width + Abs::pt(30)).to_pt(), 1e-6);
  const auto& item = frame.items()[0].second.as_text();
  // The glyphs as prepared, before any justification, serve as the measure for the advances in the
  // frame.
  std::span<const ShapedGlyph> shaped = par.prepared.items[0].second.text()->glyphs.as_slice();
  ASSERT_EQ(item->glyphs.size(), 3u);
  // 30pt shared by two glyphs makes 15pt each. The difference is in em, so it is turned into
  // points at the glyph's size first.
  EXPECT_NEAR((item->advance_of(0) - shaped[0].x_advance).at(shaped[0].size).to_pt(), 15, 1e-6);
  EXPECT_EQ(item->advance_of(2), shaped[2].x_advance);
}

TEST(InlineCommit, NumberedLinesCarryOneMarkerAtTheBaseline) {
  LayoutWorld world;
  InlineConfig numbered;
  numbered.numbering_marker = text("marker");
  Paragraph par(world, {text("one two")}, text_styles({"Libertinus Serif"}), numbered);
  // Both commits draw from this one locator, which the check on the locations at the end relies
  // on.
  SplitLocator locator = root_locator();
  InlineLine first = build_line(world.engine(), par.prepared, {0, 4}, Breakpoint::normal(), nullptr);
  InlineLine second = build_line(world.engine(), par.prepared, {4, 7}, Breakpoint::mandatory(), &first);
  Frame a = commit_line(world.engine(), par.prepared, first, Abs::pt(100), Abs::pt(50), locator).value();
  Frame b = commit_line(world.engine(), par.prepared, second, Abs::pt(100), Abs::pt(50), locator).value();
  // One marker gives a start and an end tag, hence two and not one.
  EXPECT_EQ(placed(a).tags, 2u);
  EXPECT_EQ(placed(b).tags, 2u);
  // Successive lines draw successive locations.
  const Tag& start_a = *a.items()[0].second.as_tag();
  const Tag& start_b = *b.items()[0].second.as_tag();
  EXPECT_NE(start_a.location(), start_b.location());
}

}  // namespace runel::inline_line_test
