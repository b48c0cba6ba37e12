// Highlighting raw text: Runel's own highlighter, user grammars and themes given as bytes, their
// errors, the HTML branch and the language list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/text/raw.h"
#include "runel/library/text/raw_load.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/paint.h"
#include "stub_routines.h"

namespace runel {
namespace raw_highlight_test {

using test_support::EngineFixture;
using test_support::item_span;

Span line_span(uint64_t i) { return Span::from_raw(0x0001'0000'0000'0300 + i); }

Content raw_of(std::initializer_list<const char*> texts) {
  SharedVec<RawTextLine> lines;
  uint64_t i = 0;
  for (const char* text : texts) lines.push(RawTextLine{SharedString(text), line_span(++i)});
  RawElem elem;
  elem.text = RawContent::lines(std::move(lines));
  return pack(std::move(elem)).spanned(Span::from_raw(0x0001'0000'0000'0200));
}

// A piece in short form: its text quoted, "#rrggbb" before it when filled, the wrappers around it;
// pieces of a line joined by " ".
std::string describe(const Content& c) {
  if (c.is<SequenceElem>()) {
    std::string out;
    for (const Content& child : unpack<SequenceElem>(c).children) out += (out.empty() ? "" : " ") + describe(child);
    return out;
  }
  if (c.is<StyledElem>()) {
    const StyledElem& styled = unpack<StyledElem>(c);
    const Paint fill = TextElem::get_fill(StyleChain(styled.styles));
    if (fill == Paint(Color(ProcessColor::luma(0)))) return describe(styled.child);
    return fill.repr().str().substr(5, 7) + describe(styled.child);
  }
  if (c.is<StrongElem>()) return "strong(" + describe(unpack<StrongElem>(c).body) + ")";
  if (c.is<EmphElem>()) return "emph(" + describe(unpack<EmphElem>(c).body) + ")";
  if (c.is<UnderlineElem>()) return "underline(" + describe(unpack<UnderlineElem>(c).body) + ")";
  if (c.is<TextElem>()) return "'" + unpack<TextElem>(c).text.str() + "'";
  return "?" + c.debug();
}

// The texts of the pieces, joined.
std::string texts_of(const Content& c) {
  if (c.is<SequenceElem>()) {
    std::string out;
    for (const Content& child : unpack<SequenceElem>(c).children) out += texts_of(child);
    return out;
  }
  if (c.is<StyledElem>()) return texts_of(unpack<StyledElem>(c).child);
  if (c.is<StrongElem>()) return texts_of(unpack<StrongElem>(c).body);
  if (c.is<EmphElem>()) return texts_of(unpack<EmphElem>(c).body);
  if (c.is<UnderlineElem>()) return texts_of(unpack<UnderlineElem>(c).body);
  return unpack<TextElem>(c).text.str();
}

struct Highlighted {
  std::vector<const RawLine*> lines;
  Content raw;
  std::string body(size_t i) const { return describe(lines[i]->body); }
};

Highlighted synthesize(Content raw, Engine& engine, StyleChain styles) {
  EXPECT_TRUE(RawElem::synthesize(raw, engine, styles).is_ok());
  Highlighted out{{}, raw};
  for (const Content& line : unpack<RawElem>(out.raw).lines->items) out.lines.push_back(&unpack<RawLine>(line));
  return out;
}

Styles lang(const char* tag) {
  Styles styles;
  styles.push(RawElem::set_lang(Str(tag)));
  return styles;
}

TEST(RawOwnHighlighter, ParsesRunelInTheModeItsTagNames) {
  EngineFixture fx;
  const Styles rnl = lang("rnl");
  const std::string markup = synthesize(raw_of({"#let x = 1"}), fx.engine, StyleChain(rnl)).body(0);
  // Neighbouring leaves of one style are one piece.
  EXPECT_EQ(markup, "#d73948'#let' ' x ' #d73948'=' ' ' #b60157'1'");
  // Upper case and the long name select the same highlighter.
  for (const char* tag : {"RNL", "runel"}) {
    const Styles named = lang(tag);
    EXPECT_EQ(synthesize(raw_of({"#let x = 1"}), fx.engine, StyleChain(named)).body(0), markup) << tag;
  }
  // The same text as code and as math.
  const Styles rnlc = lang("rnlc");
  const Styles rnlm = lang("rnlm");
  const std::string code = synthesize(raw_of({"a + 1"}), fx.engine, StyleChain(rnlc)).body(0);
  const std::string math = synthesize(raw_of({"a + 1"}), fx.engine, StyleChain(rnlm)).body(0);
  EXPECT_EQ(code, "'a ' #d73948'+' ' ' #b60157'1'");
  EXPECT_EQ(math, "'a + 1'");

  // A heading's text takes the more specific heading rule: bold and underlined.
  Highlighted heading = synthesize(raw_of({"= Title"}), fx.engine, StyleChain(rnl));
  EXPECT_EQ(heading.body(0), "underline(strong('= Title'))");
}

TEST(RawOwnHighlighter, SplitsLeavesIntoTheLinesTheyCross) {
  EngineFixture fx;
  const Styles rnl = lang("rnl");
  Highlighted h = synthesize(raw_of({"/* a", "b */ x", ""}), fx.engine, StyleChain(rnl));
  ASSERT_EQ(h.lines.size(), 3u);
  EXPECT_EQ(h.lines[0]->text.view(), "/* a");
  EXPECT_EQ(h.lines[1]->text.view(), "b */ x");
  EXPECT_EQ(h.lines[2]->text.view(), "");
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(h.lines[i]->number, static_cast<int64_t>(i) + 1);
    EXPECT_EQ(h.lines[i]->count, 3);
    EXPECT_EQ(unpack<RawElem>(h.raw).lines->items[i].span(), line_span(i + 1));
  }
  EXPECT_EQ(h.body(0), "#74747c'/* a'");
  // The comment's second part starts its line; the line break after «x» closes the second line
  // and leaves an empty piece on the third.
  EXPECT_EQ(h.body(1), "#74747c'b */' ' x'");
  EXPECT_EQ(h.body(2), "''");
  // Offsets count from the start of the piece's own line.
  const auto& pieces = unpack<SequenceElem>(h.lines[1]->body).children;
  EXPECT_EQ(TextElem::get_span_offset(StyleChain(unpack<StyledElem>(pieces[1]).styles)), 4u);
  EXPECT_EQ(unpack<StyledElem>(pieces[1]).child.span(), line_span(2));
}

TEST(RawOwnHighlighter, EmptyTextAndThemeNone) {
  EngineFixture fx;
  const Styles rnl = lang("rnl");
  Highlighted empty = synthesize(raw_of({""}), fx.engine, StyleChain(rnl));
  ASSERT_EQ(empty.lines.size(), 1u);
  EXPECT_EQ(empty.lines[0]->number, 1);
  EXPECT_EQ(empty.lines[0]->count, 1);
  EXPECT_EQ(empty.lines[0]->text.view(), "");
  EXPECT_EQ(empty.lines[0]->body, TextElem::packed(""));

  Styles none = lang("rnl");
  none.push(RawElem::set_theme(RawThemeSetting::custom(std::nullopt)));
  Highlighted plain = synthesize(raw_of({"= Title"}), fx.engine, StyleChain(none));
  EXPECT_EQ(plain.lines[0]->body, TextElem::packed("= Title"));
}

TEST(RawOwnHighlighter, DeepNestingStaysWithinTheParsersLimits) {
  EngineFixture fx;
  std::string deep;
  while (deep.size() < (1u << 20)) deep += "#[*_";
  RawElem elem;
  elem.text = RawContent::text(SharedString(deep));
  const Styles rnl = lang("rnl");
  Highlighted h = synthesize(pack(std::move(elem)), fx.engine, StyleChain(rnl));
  ASSERT_EQ(h.lines.size(), 1u);
  // The pieces cover the text once, in order.
  EXPECT_EQ(texts_of(h.lines[0]->body), deep);
}

constexpr const char* kDemoGrammar = R"(name: Demo
file_extensions: [demo, rs]
scope: source.demo
contexts:
  main:
    - match: '\bkw\b'
      scope: keyword.demo
    - match: '\('
      push: nested
  nested:
    - match: '\('
      push: nested
    - match: '\)'
      pop: true
)";

// The same extensions, `kw` a string.
constexpr const char* kOtherGrammar = R"(name: Other
file_extensions: [rs]
scope: source.other
contexts:
  main:
    - match: '\bkw\b'
      scope: string.other
)";

constexpr const char* kBlackTheme = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>name</key><string>Black</string>
  <key>settings</key>
  <array>
    <dict><key>settings</key><dict></dict></dict>
    <dict><key>scope</key><string>keyword</string>
      <key>settings</key><dict><key>foreground</key><string>#000000</string></dict></dict>
    <dict><key>scope</key><string>string</string>
      <key>settings</key><dict><key>foreground</key><string>#112233</string></dict></dict>
  </array>
</dict>
</plist>)";

Value bytes_of(std::string_view text) { return Value(Bytes::from_string(text)); }

// The styles of `set raw(name: value)`, or its first error's message.
struct SetOutcome {
  Styles styles;
  std::string error;
};

SetOutcome set_raw(Engine& engine, const char* name, Value value) {
  Args args = test_support::make_args({test_support::named(name, std::move(value))});
  SourceResult<Styles> styles = RawElem::vtable().set(engine, args);
  if (styles.is_err()) return {Styles(), styles.error()[0].message.str()};
  return {styles.release_value(), ""};
}

TEST(RawUserGrammars, ComeBeforeTheCollectionAndTheOuterRuleWins) {
  EngineFixture fx;
  SetOutcome demo = set_raw(fx.engine, "syntaxes", bytes_of(kDemoGrammar));
  ASSERT_EQ(demo.error, "");
  demo.styles.push(RawElem::set_lang(Str("rs")));
  // «rs» now names the user's grammar, not Rust: «kw» is a keyword and «fn» nothing.
  EXPECT_EQ(synthesize(raw_of({"kw fn"}), fx.engine, StyleChain(demo.styles)).body(0), "#d73948'kw' ' fn'");
  Styles rs = lang("rs");
  EXPECT_EQ(synthesize(raw_of({"kw fn"}), fx.engine, StyleChain(rs)).body(0), "'kw ' #d73948'fn'");

  // Two rules: the outer one's set is searched first.
  SetOutcome other = set_raw(fx.engine, "syntaxes", bytes_of(kOtherGrammar));
  ASSERT_EQ(other.error, "");
  StyleChain outer(demo.styles);
  EXPECT_EQ(synthesize(raw_of({"kw"}), fx.engine, outer.chain(other.styles)).body(0), "#d73948'kw'");
  StyleChain outer_other(other.styles);
  StyleChain with_lang = outer_other.chain(rs);
  EXPECT_EQ(synthesize(raw_of({"kw"}), fx.engine, with_lang.chain(demo.styles)).body(0), "#198810'kw'");

  // User grammars never join the language list.
  for (const RawLanguage& language : RawElem::languages()) EXPECT_NE(language.name, "Demo");
}

// A line the engine fails on keeps its text, uncoloured, with the line's span; its neighbours are
// coloured as usual.
TEST(RawGrammarLines, ALineTheEngineFailsOnKeepsItsPlainText) {
  EngineFixture fx;
  SetOutcome demo = set_raw(fx.engine, "syntaxes", bytes_of(kDemoGrammar));
  ASSERT_EQ(demo.error, "");
  demo.styles.push(RawElem::set_lang(Str("demo")));
  // Too deep a stack.
  const std::string deep(1001, '(');
  Highlighted h = synthesize(raw_of({"kw", deep.c_str(), "kw"}), fx.engine, StyleChain(demo.styles));
  EXPECT_EQ(h.body(0), "#d73948'kw'");
  ASSERT_TRUE(h.lines[1]->body.is<TextElem>()) << h.body(1);
  EXPECT_EQ(unpack<TextElem>(h.lines[1]->body).text.view(), deep);
  EXPECT_EQ(h.lines[1]->body.span(), line_span(2));
  EXPECT_EQ(h.body(2), "#d73948'kw'");

  // A search that gives up: Rust's function-call pattern retries from every letter of the line.
  const std::string letters(6400, 'a');
  Styles rust = lang("rust");
  Highlighted searched = synthesize(raw_of({"fn main() {}", letters.c_str(), "let x = 1;"}), fx.engine,
                                    StyleChain(rust));
  EXPECT_EQ(searched.body(0), "#d73948'fn' ' ' #4b69c6'main' '() {}'");
  EXPECT_EQ(searched.body(1), "'" + letters + "'");
  EXPECT_EQ(searched.body(2), "#d73948'let' ' x ' #d73948'=' ' ' #b60157'1' ';'");
}

TEST(RawUserThemes, WithoutADefaultForegroundBlackPiecesStayUnfilled) {
  EngineFixture fx;
  SetOutcome theme = set_raw(fx.engine, "theme", bytes_of(kBlackTheme));
  ASSERT_EQ(theme.error, "");
  SetOutcome other = set_raw(fx.engine, "syntaxes", bytes_of(kOtherGrammar));
  ASSERT_EQ(other.error, "");
  StyleChain themed(theme.styles);
  Styles rs = lang("rs");
  StyleChain chain = themed.chain(rs);
  // Rust's «fn» is a keyword, black here: no fill; the other grammar's «kw» is a string.
  Highlighted rust = synthesize(raw_of({"fn"}), fx.engine, chain);
  ASSERT_TRUE(rust.lines[0]->body.is<TextElem>()) << rust.body(0);
  EXPECT_EQ(synthesize(raw_of({"kw"}), fx.engine, chain.chain(other.styles)).body(0), "#112233'kw'");
  // The own highlighter reads the same theme.
  const Styles rnl = lang("rnl");
  EXPECT_EQ(synthesize(raw_of({"#let x = 1"}), fx.engine, themed.chain(rnl)).body(0), "'#let x = 1'");
}

TEST(RawLoading, ErrorsOfBytesCarryTheirPosition) {
  EngineFixture fx;
  struct Case {
    const char* field;
    Value value;
    const char* message;
  };
  const Case cases[] = {
      {"syntaxes", bytes_of("contexts: [unclosed"), "failed to parse syntax (did not find expected ',' or ']' at 2:1)"},
      {"syntaxes", bytes_of("name: X\ncontexts: {}\n"), "failed to parse syntax (the grammar has no `scope`)"},
      {"syntaxes", Value(Array({bytes_of(kDemoGrammar), bytes_of("\xff")})),
       "failed to convert to string (file is not valid UTF-8 at 1:1)"},
      {"theme", bytes_of("not a property list"), "failed to parse theme (syntax error at 1:1)"},
      {"theme", bytes_of("<plist>\n  <dict></array>"), "failed to parse theme (mismatched tag at 2:11)"},
      // Paths need a world to read them.
      {"theme", test_support::s("light.tmTheme"), "cannot access file system from here"},
  };
  for (const Case& c : cases) {
    SetOutcome outcome = set_raw(fx.engine, c.field, c.value);
    EXPECT_EQ(outcome.error, c.message);
    EXPECT_TRUE(outcome.styles.empty());
  }
}

// 50 MB that are no theme and no grammar fail at their first fault, without holding more than the
// reader's own structures.
TEST(RawLoading, HugeBrokenFilesFailWhereTheyBreak) {
  EngineFixture fx;
  const size_t size = 50u << 20;
  EXPECT_EQ(set_raw(fx.engine, "theme", bytes_of(std::string(size, 'a'))).error,
            "failed to parse theme (syntax error at 1:1)");
  std::string comments = "name: X\nscope: source.x\n";
  while (comments.size() < size) comments += "# a comment line of the grammar file, long enough\n";
  EXPECT_EQ(set_raw(fx.engine, "syntaxes", bytes_of(comments)).error,
            "failed to parse syntax (the grammar has no `contexts`)");
}

TEST(RawLoading, TheSameBytesLoadOnce) {
  EngineFixture fx;
  SetOutcome a = set_raw(fx.engine, "syntaxes", bytes_of(kDemoGrammar));
  SetOutcome b = set_raw(fx.engine, "syntaxes", bytes_of(kDemoGrammar));
  const RawSyntaxes x = RawElem::get_syntaxes(StyleChain(a.styles));
  const RawSyntaxes y = RawElem::get_syntaxes(StyleChain(b.styles));
  ASSERT_EQ(x.derived.size(), 1u);
  ASSERT_EQ(y.derived.size(), 1u);
  EXPECT_EQ(&x.derived[0].get(), &y.derived[0].get());
  EXPECT_EQ(x, y);
}

TEST(RawHighlight, HtmlOutputFillsThroughTheRoutine) {
  Routines table = test_support::stub_routines();
  // Marks the coloured piece with an emphasis, so that the test sees where the routine ran.
  table.html_span_filled = [](Content content, const Color&) { return pack(EmphElem{std::move(content)}); };
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, table};
  Styles html = lang("rust");
  html.push(TargetElem::set_target(Target::Html));
  EXPECT_EQ(synthesize(raw_of({"fn f()"}), engine, StyleChain(html)).body(0), "emph('fn') ' ' emph('f') '()'");
}

TEST(RawElem, LanguagesListRunelFirstThenTheCollection) {
  const std::vector<RawLanguage>& languages = RawElem::languages();
  ASSERT_EQ(languages.size(), 202u);
  EXPECT_EQ(languages[0].name, "Runel");
  EXPECT_EQ(languages[0].extensions, std::vector<std::string>{"rnl"});
  EXPECT_EQ(languages[1].name, "Runel (code)");
  EXPECT_EQ(languages[1].extensions, std::vector<std::string>{"rnlc"});
  EXPECT_EQ(languages[2].name, "Runel (math)");
  EXPECT_EQ(languages[2].extensions, std::vector<std::string>{"rnlm"});
  EXPECT_EQ(languages[3].name, "Plain Text");
  EXPECT_EQ(languages.back().name, "WGSL");
}

TEST(RawSynthesis, EqualBlocksAreHighlightedOnce) {
  EngineFixture fx;
  Content raw = raw_of({"fn main() {}", "let x = 1;"});
  const Styles rust = lang("rust");
  Highlighted first = synthesize(raw, fx.engine, StyleChain(rust));
  const SharedVec<Content>& lines = unpack<RawElem>(first.raw).lines->items;
  for (int i = 0; i < 100'000; i++) {
    Content again = raw;
    ASSERT_TRUE(RawElem::synthesize(again, fx.engine, StyleChain(rust)).is_ok());
    ASSERT_TRUE(unpack<RawElem>(again).lines->items.ptr_eq(lines));
  }
}

}  // namespace raw_highlight_test
}  // namespace runel
