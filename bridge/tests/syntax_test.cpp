// The syntax services on the editor's text: colouring, the caret's mode, bracket partners, prose
// ranges and headings, all in UTF-16 units.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "arena.h"
#include "highlight.h"
#include "highlight_spans.h"
#include "runel/syntax/path.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::syntax_test {

namespace {

// A span as a plain value that can be compared, and printed by the test framework when a
// comparison fails. Start and length count UTF-16 units.
struct Span3 {
  uint32_t start, length, kind;
  friend bool operator==(const Span3&, const Span3&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Span3& s) {
    return out << "{" << s.start << "," << s.length << "," << s.kind << "}";
  }
};

// Colours the text through the C entry and copies the spans out before freeing them. It also holds
// every successful result to one rule: the item pointer is null exactly when the count is zero.
std::vector<Span3> spans(const char* text) {
  HighlightResult result = runel_highlight(text);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.reserved, nullptr);
  EXPECT_EQ(result.items == nullptr, result.count == 0);
  std::vector<Span3> out;
  for (uint64_t i = 0; i < result.count; i++) out.push_back({result.items[i].start, result.items[i].length, result.items[i].kind});
  runel_free_highlight_result(result);
  return out;
}

// Turns the false return into nullopt, so a partner at offset 0 can be told from no partner at
// all.
std::optional<uint32_t> partner(const char* text, uint32_t cursor) {
  uint32_t out = 0;
  if (!runel_find_matching_bracket(text, cursor, &out)) return std::nullopt;
  return out;
}

std::vector<std::pair<uint32_t, uint32_t>> ranges(const char* text) {
  TextRangesResult result = runel_text_ranges(text);
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (uint64_t i = 0; i < result.count; i++) out.emplace_back(result.items[i].start, result.items[i].length);
  runel_free_text_ranges(result.items, result.count);
  return out;
}

// The title is a string of its own because the outline's memory is released before the headings
// are compared.
struct Heading {
  uint32_t location, level;
  std::string title;
  friend bool operator==(const Heading&, const Heading&) = default;
};

std::vector<Heading> headings(const char* text) {
  OutlineResult result = runel_outline(text);
  EXPECT_TRUE(result.ok);
  std::vector<Heading> out;
  for (uint64_t i = 0; i < result.count; i++) out.push_back({result.items[i].location, result.items[i].level, result.items[i].title});
  runel_free_outline_result(result);
  return out;
}

}  // namespace

TEST(Highlight, AHeadingSpanComesBeforeTheSpansInsideIt) {
  // The heading runs from 0 to 14 without its line break. The bold part starts after the 8 units
  // of "= Title " and is 6 long with its stars, so it ends where the heading does.
  EXPECT_EQ(spans("= Title *bold*\n"), (std::vector<Span3>{{0, 14, 9}, {8, 6, 3}}));
  // Characters outside the basic plane count two units.
  EXPECT_EQ(spans("\xF0\x9F\x98\x80 *b*"), (std::vector<Span3>{{3, 3, 3}}));
}

TEST(Highlight, MathParenthesesAreUncolouredAndDollarsAreDelimiters) {
  // Offsets run $ 0, x 1, ^ 2, ( 3, 2 at 4, ) 5, $ 6. The letter and the digit get no span, and
  // the parentheses get 21, the kind the tag table below gives to MathPunctuation.
  EXPECT_EQ(spans("$x^(2)$"), (std::vector<Span3>{{0, 1, 12}, {2, 1, 13}, {3, 1, 21}, {5, 1, 21}, {6, 1, 12}}));
}

TEST(Highlight, TheKeptSourceFollowsEachNewText) {
  // The same text is coloured before and after a quite different one. Anything left over from
  // "*b*" in the kept source would show up in the third result.
  std::vector<Span3> first = spans("= One\n#let x = 1");
  EXPECT_EQ(spans("= One\n#let x = 1"), first);
  std::vector<Span3> other = spans("*b*");
  EXPECT_EQ(other, (std::vector<Span3>{{0, 3, 3}}));
  EXPECT_EQ(spans("= One\n#let x = 1"), first);
  // Every kept source is the project's main file.
  FileId a = main_source_from_text("a").id();
  EXPECT_EQ(a, main_source_from_text("b").id());
  EXPECT_EQ(a.get().path.get_with_slash(), "/main.rnl");
}

// The yardstick for the kept source: it parses the text from nothing and collects the spans
// directly, so no earlier text can influence it.
std::vector<Span3> fresh_spans(const std::string& text) {
  Source source = Source::new_(project_file_id("main.rnl"), text);
  std::vector<Span3> out;
  for (const HighlightSpanRecord& s : collect_highlight_spans(source.root(), text).spans) out.push_back({s.start, s.length, s.kind});
  return out;
}

TEST(Highlight, AnEditTakesOverTheSpansOfWhatItLeftAlone) {
  std::string text = "= One\n\nSome *strong* words and #f(x).\n\n$x^2$ then `raw` \xF0\x9F\x98\x80 tail <l> @l\n";
  // Six doublings give 64 copies. The edit is then searched for from the middle, which leaves many
  // spans on both sides of it.
  for (int i = 0; i < 6; i++) text += text;
  Source source = Source::new_(project_file_id("main.rnl"), text);
  HighlightSpans before = collect_highlight_spans(source.root(), text);
  size_t at = text.find("words", text.size() / 2);
  // Five bytes become six, so all that follows moves by one, and the single star can change how
  // the words around it are read.
  std::string edited = text.substr(0, at) + "wor*ds" + text.substr(at + 5);
  IndexRange rebuilt = source.replace(edited);
  // The old spans go in with the old text's length and the range that replace reported as rebuilt.
  // An empty result would mean that nothing was taken over, so the test insists on a value before
  // it compares.
  std::optional<HighlightSpans> after = update_highlight_spans(source.root(), edited, before, text.size(), rebuilt);
  ASSERT_TRUE(after);
  HighlightSpans full = collect_highlight_spans(source.root(), edited);
  ASSERT_EQ(after->spans.size(), full.spans.size());
  for (size_t i = 0; i < full.spans.size(); i++) {
    ASSERT_EQ((Span3{after->spans[i].start, after->spans[i].length, after->spans[i].kind}),
              (Span3{full.spans[i].start, full.spans[i].length, full.spans[i].kind}))
        << "span " << i;
  }
}

TEST(Highlight, EditsGiveTheSpansOfAFreshParse) {
  // Random edits of tokens whose colouring looks at their neighbours: hashes, calls, colons,
  // brackets, math and spaces.
  const char* pieces[] = {"#", "f", "(", ")", "[", "]", "{", "}", "x", ".", "y", ":", " ", "\n", "\n\n", "=", "*",
                          "_", "$", "^", "\"", "`", "<l>", "@l", "show", "let", "\xF0\x9F\x98\x80", "/", "-", "//"};
  // A fixed seed gives the same edits on every run, so a failing round can be repeated.
  std::mt19937 random(7);
  std::string text = "= Head\n#let f(x) = x\n#show: f\nSome *text* $a^(b)$ #f[c].y\n";
  for (int round = 0; round < 1500; round++) {
    // The added one allows an insertion at the very end. The loop below then moves forward off
    // UTF-8 continuation bytes, so an edit never splits a character and the text stays valid.
    size_t at = random() % (text.size() + 1);
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) at++;
    // About one round in three deletes a whole character and the others insert a piece, so the
    // text tends to grow. At the end of the text there is nothing to delete, so a piece is
    // inserted.
    if (random() % 3 == 0 && at < text.size()) {
      size_t end = at + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end++;
      text.erase(at, end - at);
    } else {
      text.insert(at, pieces[random() % std::size(pieces)]);
    }
    SCOPED_TRACE(text);
    // The text carries over from round to round, so the kept source goes through a long chain of
    // small edits and an error left by one of them can surface later.
    ASSERT_EQ(spans(text.c_str()), fresh_spans(text));
  }
}

TEST(Highlight, TheTagsMapOntoTheEditorsKinds) {
  struct Case {
    HighlightTag tag;
    uint32_t kind;
  };
  const Case cases[] = {{HighlightTag::Comment, 0},  {HighlightTag::MathOperator, 13}, {HighlightTag::MathPunctuation, 21},
                        {HighlightTag::Keyword, 14}, {HighlightTag::Interpolated, 19}, {HighlightTag::Error, 20}};
  for (const Case& c : cases) EXPECT_EQ(highlight_kind(c.tag), c.kind) << c.tag;
}

TEST(Highlight, AbsentTextIsNotOk) {
  HighlightResult result = runel_highlight(nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.items, nullptr);
  EXPECT_FALSE(runel_highlight("\xff").ok);
}

TEST(Highlight, RunsOnFourThreadsBesideACompile) {
  runel::test::TempFolder tmp;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    // The number is captured by value, since the loop changes it while the threads start. Each
    // thread thus colours its own text, and the kept source is asked for differing texts at once.
    threads.emplace_back([t] {
      std::string text = "= Heading " + std::to_string(t) + "\n*strong* $x^2$ #let y = " + std::to_string(t);
      for (int i = 0; i < 50; i++) {
        HighlightResult result = runel_highlight(text.c_str());
        // Records the failure without leaving the loop, so the result is still freed on the next
        // line.
        if (!result.ok || result.count == 0) ADD_FAILURE() << "no spans";
        runel_free_highlight_result(result);
      }
    });
  }
  // A and B share the first page and the page break puts C on the second. This is an EXPECT, so a
  // wrong count still reaches the joins; destroying a thread that was not joined would end the
  // program.
  EXPECT_EQ(runel_compile_in_project(tmp.root().c_str(), "main.rnl", "= A\n\nB\n#pagebreak()\nC", nullptr, nullptr), 2u);
  for (std::thread& thread : threads) thread.join();
}

TEST(CursorMode, ReportsTheModeAfterTheLeafBeforeTheCaret) {
  struct Case {
    const char* text;
    uint32_t cursor;
    uint32_t mode;
  };
  // The last plain case has the caret right behind a lone hash, which already counts as code
  // although nothing follows it. Null and invalid text give 0, the same answer as ordinary prose.
  const Case cases[] = {
      {"Hello", 2, 0},
      {"#let x = 1", 6, 1},
      {"$x + y$", 3, 2},
      {"$ \"str\" $", 4, 4},
      {"a #", 3, 1},
      {nullptr, 0, 0},
      {"\xff", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "NULL");
    EXPECT_EQ(runel_cursor_mode(c.text, c.cursor), c.mode);
  }
}

TEST(MatchingBracket, FindsThePartnersStart) {
  // In "#f(a)" the parentheses are at 2 and 4. A caret before the opening one finds 4, and a caret
  // at 5, behind the closing one, finds 2.
  EXPECT_EQ(partner("#f(a)", 2), 4u);
  EXPECT_EQ(partner("#f(a)", 5), 2u);
  EXPECT_EQ(partner("#{[x]}", 1), 5u);
  EXPECT_EQ(partner("$x$", 1), 2u);
  // The caret stands between the dollar and the parenthesis. The bracket after it wins, so the
  // answer is 3 and not the closing dollar at 4.
  EXPECT_EQ(partner("$(a)$", 1), 3u);
  EXPECT_EQ(partner("\xF0\x9F\x98\x80 #f(a)", 5), 7u);
  EXPECT_EQ(partner("plain", 2), std::nullopt);
  // A null output pointer gives false even though the text has a partner at this place.
  EXPECT_FALSE(runel_find_matching_bracket("#f(a)", 2, nullptr));
  EXPECT_EQ(partner(nullptr, 0), std::nullopt);
}

// Matching reads the colouring's kept tree, brought to its own text: it must neither answer for
// the kept text nor change what the colouring builds on.
TEST(MatchingBracket, AnswersForItsTextBesideTheColouringsTree) {
  const std::string before = "#f(a, [b])\n" + std::string(2000, 'x');
  HighlightResult first = runel_highlight(before.c_str());
  const std::string after = "#f(aa, [b])\n" + std::string(2000, 'x');
  // The extra letter moves the brackets: [ is now at 7, ] at 9 and the closing parenthesis at 10.
  // Answers from the kept text would be 8 and 9 instead.
  EXPECT_EQ(partner(after.c_str(), 7), 9u);
  EXPECT_EQ(partner(after.c_str(), 2), 10u);
  EXPECT_EQ(partner(before.c_str(), 2), 9u);
  // Colouring the first text again has to match the result from before the lookups. The first
  // result is freed only after this comparison.
  HighlightResult again = runel_highlight(before.c_str());
  ASSERT_EQ(again.count, first.count);
  for (uint64_t i = 0; i < first.count; i++) EXPECT_EQ(again.items[i].start, first.items[i].start);
  runel_free_highlight_result(first);
  runel_free_highlight_result(again);
}

TEST(TextRanges, WordsAndTheirSmartQuotesAreOneRange) {
  // The apostrophe and the space stay inside one range of 10 units. In the next case the stars
  // break the prose, and neither they nor the spaces beside them are part of a range.
  EXPECT_EQ(ranges("don't stop"), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 10}}));
  EXPECT_EQ(ranges("one *two* three"), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {5, 3}, {10, 5}}));
  EXPECT_TRUE(ranges("```\nsome raw\n```").empty());
  EXPECT_TRUE(ranges(nullptr).empty());
}

TEST(SourceOutline, TitlesAreTheHeadingsWordsSingleSpaced) {
  // Level 2 comes from the two equals signs. The label is dropped and runs of spaces shrink to
  // one; a heading that holds nothing but a label is not listed at all.
  EXPECT_EQ(headings("==  Two   words <l>\n"), (std::vector<Heading>{{0, 2, "Two words"}}));
  EXPECT_TRUE(headings("= <l>\n").empty());
  // The emoji takes 2 units and the line break 1, so the first heading starts at 3. Its title
  // loses the emphasis and raw marks, the math and the comment. In the second title the escape
  // stays as it was typed, backslash included.
  EXPECT_EQ(headings("\xF0\x9F\x98\x80\n= A _b_ `c` $x$ // note\n\n=== D\\#"),
            (std::vector<Heading>{{3, 1, "A b c"}, {28, 3, "D\\#"}}));
  EXPECT_TRUE(headings("no headings").empty());
}

TEST(SourceOutline, AbsentTextIsAnError) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {{nullptr, "null source pointer"}, {"\xff", "source is not valid UTF-8"}};
  for (const Case& c : cases) {
    OutlineResult result = runel_outline(c.text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.count, 0u);
    ASSERT_NE(result.error, nullptr);
    EXPECT_STREQ(result.error, c.error);
    // A failed result is released like a good one, and only after its message has been read.
    runel_free_outline_result(result);
  }
}

}  // namespace runel::bridge::syntax_test
