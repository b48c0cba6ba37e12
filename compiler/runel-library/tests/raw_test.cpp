// Raw text: its content and casts, the preparation of its lines, synthesis and its own styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/text/raw.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/paint.h"

namespace runel {
namespace raw_test {

using test_support::EngineFixture;
using test_support::item_span;

// Kept apart from the line_span values (0x…0100 against 0x…0201 and up), so a test can tell
// whether a line carries the element's span or that of its source line.
const Span kElem = Span::from_raw(0x0001'0000'0000'0100);
Span line_span(uint64_t i) { return Span::from_raw(0x0001'0000'0000'0200 + i); }

// The prepared lines joined by "|", each line's text only.
std::string joined(const SharedVec<RawTextLine>& lines) {
  // No lines at all and one empty line both come out as "", so a test that cares about the number
  // of lines has to check size() itself.
  std::string out;
  for (size_t i = 0; i < lines.size(); i++) out += (i > 0 ? "|" : "") + lines[i].text.str();
  return out;
}

// Spans count from 1 because `i` is raised before use: the line at index 0 has line_span(1), the
// one at index 1 line_span(2).
RawContent markup_lines(std::initializer_list<const char*> texts) {
  SharedVec<RawTextLine> lines;
  uint64_t i = 0;
  for (const char* text : texts) lines.push(RawTextLine{SharedString(text), line_span(++i)});
  return RawContent::lines(std::move(lines));
}

TEST(RawLines, TabsExpandToTheNextStopByClusters) {
  struct Case {
    const char* text;
    size_t tab_size;
    const char* expected;
  };
  // With a nonzero size a tab adds at least one space. In "ab\tc" at size 2 it starts on the stop
  // at column 2, so it runs on to column 4. Size 0 drops tabs altogether. The cluster cases tell
  // columns from bytes: the accented e is three bytes long, so counting bytes would leave one
  // space before the stop at 4, not three.
  const Case cases[] = {
      // The tab at column 1 reaches the stop at 2.
      {"a\tb", 2, "a b"},
      {"a\tb", 4, "a   b"},
      {"\tb", 2, "  b"},
      {"ab\tc", 2, "ab  c"},
      {"a\tb", 1, "a b"},
      {"a\t\tb", 0, "ab"},
      {"\t", 0, ""},
      // An e with a combining acute is one column.
      {"e\xCC\x81\tx", 4, "e\xCC\x81   x"},
      // An emoji with a skin tone is one cluster too.
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\tx", 4, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD   x"},
      // Every break starts the columns again, CR LF included.
      {"abc\n\tx", 4, "abc|    x"},
      {"abc\r\n\tx", 4, "abc|    x"},
      {"abc\xE2\x80\xA8\tx", 4, "abc|    x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(joined(prepare_raw_lines(RawContent::text(c.text), c.tab_size, kElem)), c.expected);
  }
  // 256 is the largest size the cast accepts. The first tab runs from column 1 to 256, the second
  // from column 257 to 512, which makes 255 spaces each time.
  std::string wide = joined(prepare_raw_lines(RawContent::text("a\tb\tc"), 256, kElem));
  EXPECT_EQ(wide, "a" + std::string(255, ' ') + "b" + std::string(255, ' ') + "c");
}

TEST(RawLines, EveryLineBreakSplitsAndTheLastLineAlwaysCounts) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // N breaks give N + 1 lines, so a trailing break leaves an empty last line and an empty text is
  // one empty line. CR LF is a single break, matched before a lone CR: "\r\r\n" is CR, then CR LF,
  // hence two breaks and three lines.
  const Case cases[] = {
      {"x\r\ny", {"x", "y"}},
      {"x\n", {"x", ""}},
      {"", {""}},
      {"x\xE2\x80\xA8y", {"x", "y"}},
      {"x\xE2\x80\xA9y", {"x", "y"}},
      {"x\xC2\x85y", {"x", "y"}},
      {"x\ry\vz\fw", {"x", "y", "z", "w"}},
      {"\r\r\n", {"", "", ""}},
      // Other control characters are text.
      {"x\x01y", {"x\x01y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SharedVec<RawTextLine> lines = prepare_raw_lines(RawContent::text(c.text), 2, kElem);
    std::vector<std::string> texts;
    for (const RawTextLine& line : lines) texts.push_back(line.text.str());
    EXPECT_EQ(texts, c.lines);
  }
  // A NUL byte stays in its line.
  SharedVec<RawTextLine> nul = prepare_raw_lines(RawContent::text(std::string("a\0b\nc", 5)), 2, kElem);
  ASSERT_EQ(nul.size(), 2u);
  // Both lengths are spelled out, 5 for the input and 3 here, since a plain C string would end at
  // the NUL and the test would compare just "a".
  EXPECT_EQ(nul[0].text.view(), std::string_view("a\0b", 3));
}

TEST(RawLines, MarkupLinesKeepTheirSpansUntilATabAppears) {
  RawContent plain = markup_lines({"fn a", "b"});
  SharedVec<RawTextLine> kept = prepare_raw_lines(plain, 2, kElem);
  ASSERT_EQ(kept.size(), 2u);
  // Without a tab nothing has to be rewritten, so the very same list comes back and the spans
  // survive with it.
  EXPECT_TRUE(kept.ptr_eq(plain.as_lines()));
  EXPECT_EQ(kept[1].span, line_span(2));

  SharedVec<RawTextLine> rejoined = prepare_raw_lines(markup_lines({"fn a", "\tb"}), 2, kElem);
  EXPECT_EQ(joined(rejoined), "fn a|  b");
  // One tab is enough to send the whole text through joining and splitting. Even "fn a", which has
  // no tab, loses its own span and falls back to the element's.
  for (const RawTextLine& line : rejoined) EXPECT_EQ(line.span, kElem);

  // A text of one line is shared, not copied.
  RawContent one = RawContent::text(std::string(40, 'x'));
  SharedVec<RawTextLine> single = prepare_raw_lines(one, 2, kElem);
  ASSERT_EQ(single.size(), 1u);
  // Comparing addresses, not characters, is what shows the sharing; a copy would have equal text.
  EXPECT_EQ(single[0].text.data(), one.get().data());
}

TEST(RawLines, LargeTextsPrepareInOnePass) {
  // A million lines, each with a tab, and ten megabytes of one line of accented letters.
  std::string many;
  for (int i = 0; i < 1'000'000; i++) many += "\tx\n";
  SharedVec<RawTextLine> lines = prepare_raw_lines(RawContent::text(many), 4, kElem);
  // A million breaks leave one more line, the empty one after the last "\n".
  ASSERT_EQ(lines.size(), 1'000'001u);
  EXPECT_EQ(lines[999'999].text.view(), "    x");
  EXPECT_EQ(lines[1'000'000].text.view(), "");

  std::string wide;
  for (int i = 0; i < 5'000'000; i++) wide += "\xC3\xA9";
  wide += "\t|";
  // Each letter takes two bytes but one column, so the tab begins at byte 10,000,000 and column
  // 5,000,000. That column is 2 past a multiple of three, which leaves one space up to 5,000,001.
  // Counting bytes would give two.
  SharedVec<RawTextLine> one = prepare_raw_lines(RawContent::text(wide), 3, kElem);
  ASSERT_EQ(one.size(), 1u);
  // Five million columns, then the tab to the next multiple of three.
  EXPECT_EQ(one[0].text.view().substr(10'000'000), " |");
}

TEST(RawContent, EqualsByTextAndReadsAsTheFullText) {
  RawContent lines = markup_lines({"a", "b"});
  EXPECT_EQ(lines.get().view(), "a\nb");
  EXPECT_EQ(RawContent::text("a\nb"), lines);
  EXPECT_NE(RawContent::text("a b"), lines);
  // Spans take no part, but the line structure of two markup contents does.
  SharedVec<RawTextLine> moved;
  moved.push(RawTextLine{"a", line_span(7)});
  moved.push(RawTextLine{"b", line_span(8)});
  EXPECT_EQ(RawContent::lines(moved), lines);
  // Unlike ==, hash128 takes in the spans: the same two texts at spans 7 and 8 hash apart from
  // those at 1 and 2. Equal contents therefore need not have equal hashes.
  EXPECT_NE(hash128(RawContent::lines(moved)), hash128(lines));
  EXPECT_EQ(RawContent::lines({}).get().view(), "");
  EXPECT_EQ(RawContent::lines({}), RawContent::text(""));
}

TEST(RawContent, CastsFromTextsOnly) {
  auto from_str = FromValue<RawContent>::from_value(Value::str("x"));
  ASSERT_TRUE(from_str.is_ok());
  EXPECT_EQ(from_str.value().kind(), RawContent::Kind::Text);
  auto from_int = FromValue<RawContent>::from_value(Value(int64_t{1}));
  ASSERT_TRUE(from_int.is_err());
  EXPECT_EQ(from_int.error().message().view(), "expected string, found integer");
  // The value is a plain string joined by "\n", so the line spans do not survive a trip through
  // it.
  EXPECT_EQ(IntoValue<RawContent>::into_value(markup_lines({"a", "b"})), Value::str("a\nb"));
}

TEST(RawTabSize, IsBoundedAtTheArgument) {
  struct Case {
    int64_t given;
    const char* result;
  };
  // Both ends of the range are accepted. Larger numbers are refused, not clamped, and one beyond
  // 32 bits must not wrap round into the range. A negative number fails with the general message
  // for numbers, not with the one about tab size.
  const Case cases[] = {
      {0, "0"},
      {256, "256"},
      {257, "tab size must be at most 256"},
      {1'000'000'000'000, "tab size must be at most 256"},
      {-1, "number must be at least zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    auto size = FromValue<RawTabSize>::from_value(Value(c.given));
    // One string stands for either outcome: the accepted size in digits, or the error's message.
    EXPECT_EQ(size.is_ok() ? std::to_string(size.value().value) : size.error().message().str(), c.result);
  }
  // Construction and set rules report it at the argument.
  EngineFixture fx;
  // The text is argument 0 and tab-size argument 1, hence item_span(1) below. In the set rule
  // tab-size is the sole argument, so the error sits at item_span(0).
  Args args = test_support::make_args({test_support::pos(test_support::s("\t\t")),
                                       test_support::named("tab-size", Value(int64_t{1'000'000'000'000}))});
  test_support::expect_one_error(RawElem::vtable().construct(fx.engine, args), "tab size must be at most 256",
                                 item_span(1));
  Args set = test_support::make_args({test_support::named("tab-size", Value(int64_t{300}))});
  test_support::expect_one_error(RawElem::vtable().set(fx.engine, set), "tab size must be at most 256", item_span(0));
}

Content raw_elem(RawContent text) {
  RawElem elem;
  elem.text = std::move(text);
  return pack(std::move(elem)).spanned(kElem);
}

// Call this only after RawElem::synthesize has filled `lines`, which is read here without a check.
// The reference points into `raw`, which has to outlive it.
const RawLine& line_at(const Content& raw, size_t i) {
  return unpack<RawLine>(unpack<RawElem>(raw).lines->items[i]);
}

TEST(RawSynthesis, MakesOneNumberedLinePerLine) {
  EngineFixture fx;
  Content raw = raw_elem(markup_lines({"a", "bb", "c"}));
  // Synthesis writes the lines into the content it is given, so the element is unpacked
  // afterwards.
  ASSERT_TRUE(RawElem::synthesize(raw, fx.engine, StyleChain()).is_ok());
  const RawElem& elem = unpack<RawElem>(raw);
  ASSERT_TRUE(elem.lines);
  ASSERT_EQ(elem.lines->items.size(), 3u);
  const RawLine& second = line_at(raw, 1);
  EXPECT_EQ(second.number, 2);
  EXPECT_EQ(second.count, 3);
  EXPECT_EQ(second.text.view(), "bb");
  // The line and its body carry the source line's span.
  EXPECT_EQ(elem.lines->items[1].span(), line_span(2));
  EXPECT_EQ(second.body, TextElem::packed("bb"));
  // The comparison above passes against a text without a span, as equality of contents does not
  // look at spans; the span needs its own check.
  EXPECT_EQ(second.body.span(), line_span(2));

  // The field reads back as an array of the lines.
  std::optional<Value> read = RawElem::vtable().fields[RawElem::kLinesField].get(raw);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->kind(), ValueKind::Array);
  EXPECT_EQ(read->as<Array>().items().size(), 3u);
}

TEST(RawSynthesis, ReadsTheTabSizeInEffectAndIsMemoised) {
  EngineFixture fx;
  Styles four;
  four.push(RawElem::set_tab_size(RawTabSize{4}));
  Content raw = raw_elem(RawContent::text("a\tb"));
  // Taken before synthesis, so that the last call below gets the same input as the first and not
  // an element that already has its lines.
  Content again = raw;
  ASSERT_TRUE(RawElem::synthesize(raw, fx.engine, StyleChain(four)).is_ok());
  EXPECT_EQ(line_at(raw, 0).text.view(), "a   b");
  // Another tab size is another entry; the first comes back shared.
  Content other = again;
  ASSERT_TRUE(RawElem::synthesize(other, fx.engine, StyleChain()).is_ok());
  EXPECT_EQ(line_at(other, 0).text.view(), "a b");
  // Asked again after a different tab size has been used, which shows that the second entry did
  // not push out the first. Sharing the list, and not just equal lines, proves that the result was
  // reused.
  ASSERT_TRUE(RawElem::synthesize(again, fx.engine, StyleChain(four)).is_ok());
  EXPECT_TRUE(unpack<RawElem>(again).lines->items.ptr_eq(unpack<RawElem>(raw).lines->items));
}

// A line's body: its pieces with the fill and span offset each carries (none: no fill).
struct Piece {
  std::string text;
  std::string fill;
  // Counted from the start of the line: in "fn f()" the pieces begin at 0, 2, 3 and 4.
  uint64_t offset;
  friend bool operator==(const Piece&, const Piece&) = default;
  // Lets a failed EXPECT_EQ print the pieces in readable form.
  friend std::ostream& operator<<(std::ostream& os, const Piece& p) {
    return os << "(" << p.text << ", " << p.fill << ", " << p.offset << ")";
  }
};

// A body that is not a sequence counts as a single piece. Only bodies of a first line made by
// markup_lines fit, since every piece is expected to carry line_span(1).
std::vector<Piece> pieces_of(const Content& body) {
  std::vector<Content> children{body};
  if (body.is<SequenceElem>()) children = unpack<SequenceElem>(body).children;
  std::vector<Piece> out;
  for (const Content& child : children) {
    Styles styles;
    Content text = child;
    if (child.is<StyledElem>()) {
      // A piece without a style wrapper keeps the empty Styles, so the fill and offset read below
      // are the defaults.
      styles = unpack<StyledElem>(child).styles;
      text = unpack<StyledElem>(child).child;
    }
    EXPECT_TRUE(text.is<TextElem>());
    EXPECT_EQ(text.span(), line_span(1));
    const Paint fill = TextElem::get_fill(StyleChain(styles));
    // Black is the default fill, so a piece with no fill reads as black here. A piece filled with
    // black explicitly would be reported as "none" too.
    const bool black = fill == Paint(Color(ProcessColor::luma(0)));
    out.push_back(Piece{unpack<TextElem>(text).text.str(), black ? "none" : fill.repr().str(),
                        TextElem::get_span_offset(StyleChain(styles))});
  }
  return out;
}

TEST(RawHighlight, ColoursPiecesOfAKnownLanguageWithTheDefaultTheme) {
  EngineFixture fx;
  Styles rust;
  // The capitalised name finds the grammar just as the lower-case one does.
  rust.push(RawElem::set_lang(Str("Rust")));
  Content raw = raw_elem(markup_lines({"fn f()"}));
  ASSERT_TRUE(RawElem::synthesize(raw, fx.engine, StyleChain(rust)).is_ok());
  EXPECT_EQ(pieces_of(line_at(raw, 0).body), (std::vector<Piece>{{"fn", "rgb(\"#d73948\")", 0},
                                                                 {" ", "none", 2},
                                                                 {"f", "rgb(\"#4b69c6\")", 3},
                                                                 {"()", "none", 4}}));
  // Without a language, with theme none or with an unknown language: the line's text alone.
  Styles none;
  none.push(RawElem::set_lang(Str("rust")));
  // The empty optional switches the theme off although the language is known, which leaves nothing
  // to take colours from.
  none.push(RawElem::set_theme(RawThemeSetting::custom(std::nullopt)));
  Styles unknown;
  unknown.push(RawElem::set_lang(Str("")));
  for (const Styles& styles : {Styles(), none, unknown}) {
    Content plain = raw_elem(markup_lines({"fn x"}));
    ASSERT_TRUE(RawElem::synthesize(plain, fx.engine, StyleChain(styles)).is_ok());
    // The body must be the bare text element, with no sequence or style wrapped around it.
    EXPECT_EQ(line_at(plain, 0).body, TextElem::packed("fn x"));
  }
}

TEST(RawShowSet, MonospaceEnglishAndNoJustificationForBlocks) {
  Content inline_raw = raw_elem(RawContent::text("x"));
  Styles own = RawElem::show_set(inline_raw, StyleChain());
  StyleChain chain(own);
  // 0.8em of the default 11pt.
  EXPECT_NEAR(TextElem::get_size(chain).length.abs.to_pt(), 8.8, 1e-9);
  // The em part is zero because the relative size has already been resolved against the chain
  // passed in: 0.8 × 11pt = 8.8pt, held as an absolute length.
  EXPECT_EQ(TextElem::get_size(chain).length.em, Em());
  EXPECT_EQ(TextElem::get_font(chain).families.size(), 1u);
  EXPECT_EQ(TextElem::get_font(chain).families[0].as_str(), "dejavu sans mono");
  EXPECT_FALSE(TextElem::get_font(chain).families[0].coverage);
  EXPECT_EQ(TextElem::get_lang(chain), Lang::english());
  EXPECT_EQ(TextElem::get_hyphenate(chain), Smart<bool>::custom(false));
  EXPECT_FALSE(TextElem::get_overhang(chain));
  EXPECT_TRUE(TextElem::get_cjk_latin_spacing(chain).is_none());
  // One style for each property checked above: size, font, language, hyphenation, overhang and
  // CJK-Latin spacing. A style added to show_set changes this count and the one for blocks.
  EXPECT_EQ(own.size(), 6u);

  Styles blocks;
  blocks.push(RawElem::set_block(true));
  // The element is the same one as before; being a block comes from the style chain alone. It adds
  // the seventh style, which turns justification off.
  Styles block_own = RawElem::show_set(inline_raw, StyleChain(blocks));
  EXPECT_EQ(block_own.size(), 7u);
  EXPECT_FALSE(ParElem::get_justify(StyleChain(block_own)));
}

TEST(RawElem, PlainTextIsTheFullText) {
  std::string out;
  // Works on an element that was never synthesized, as the text comes from its content and not
  // from `lines`.
  RawElem::plain_text(raw_elem(markup_lines({"a", "b"})), out);
  EXPECT_EQ(out, "a\nb");
}

}  // namespace raw_test
}  // namespace runel
