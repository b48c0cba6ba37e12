// Completion entries: labels, details, apply texts and kinds of pushed values, and the operation's
// handling of cursors anywhere in any source.
#include "runel/ide/complete/context.h"

#include <gtest/gtest.h>

#include "ide_fixture.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/library.h"

namespace runel::context_test {

namespace {

using ide_fixture::TestIdeWorld;

// A context at the marked cursor of a source.
struct At {
  // `ctx` is built from the world, source and cursor, so it must stay declared after them.
  TestIdeWorld world;
  Source source;
  size_t cursor;
  CompletionContext ctx;

  At(std::string_view path, std::string_view text)
      : At(path, ide_fixture::marked(text)) {}
  At(std::string_view path, ide_fixture::Marked m)
      : world(path, m.text),
        source(world.main_source()),
        cursor(m.cursor),
        ctx(world, nullptr, source, ide_fixture::leaf_before(source, m.cursor), m.cursor, true) {}

  // `name` must be a global of the library, as the lookup's result is dereferenced unchecked.
  Value global(std::string_view name) const { return world.library().global().scope().get(name)->value(); }
  // Valid only after at least one entry was pushed; `back()` on an empty list is undefined.
  const CompletionEntry& last() const { return ctx.entries.back(); }
};

// Turns the apply text into a type that compares directly with the expected values, and keeps an
// absent text distinct from an empty one.
std::optional<std::string> apply(const CompletionEntry& entry) {
  if (!entry.apply_text) return std::nullopt;
  return entry.apply_text->str();
}

TEST(PushValueEntry, ReachesNonIdentifierKeysThroughAt) {
  At at("ctx/keys.rnl", "#x.|");
  struct Case {
    const char* key;
    std::optional<std::string> apply;
  };
  // Hyphens and a leading underscore are allowed in identifiers, so `a-b` and `_x` need no apply
  // text. A space or a leading digit is not, so `b c` and `1a` become `at` calls with the key as a
  // string.
  const Case cases[] = {{"a-b", std::nullopt}, {"b c", "at(\"b c\")"}, {"1a", "at(\"1a\")"}, {"_x", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    push_value_entry(at.ctx, c.key, Value(int64_t{1}), false, std::nullopt, std::nullopt);
    EXPECT_EQ(apply(at.last()), c.apply);
    EXPECT_EQ(at.last().label.view(), c.key);
    EXPECT_EQ(at.last().kind, CompletionEntryKind::Constant);
  }
}

TEST(PushValueEntry, StringBeforeATypedQuoteLosesItsLastQuote) {
  At before_quote("ctx/quote.rnl", "#f(|\")");
  push_value_entry(before_quote.ctx, std::nullopt, Value(SharedString("serif")), false, CompletionEntryKind::Font,
                   "a font");
  EXPECT_EQ(before_quote.last().label.view(), "\"serif\"");
  // The closing quote already follows the cursor. Applying `"serif` completes the string, while
  // the full label would leave two quotes at its end.
  EXPECT_EQ(apply(before_quote.last()), "\"serif");
  EXPECT_EQ(before_quote.last().detail->view(), "a font");
  EXPECT_EQ(before_quote.last().kind, CompletionEntryKind::Font);

  At plain("ctx/noquote.rnl", "#f(|)");
  push_value_entry(plain.ctx, std::nullopt, Value(SharedString("serif")), false, std::nullopt, std::nullopt);
  // With no quote after the cursor, the label can be inserted as it stands, so there is no
  // separate apply text. The detail is absent as well because it would only repeat the label.
  EXPECT_EQ(apply(plain.last()), std::nullopt);
  EXPECT_FALSE(plain.last().detail.has_value());
}

TEST(PushValueEntry, CallFormsFollowTheFunction) {
  struct Case {
    const char* path;
    const char* text;
    const char* func;
    std::optional<std::string> apply;
  };
  // `${}` marks where the cursor goes. It lands inside the brackets or parentheses when there is
  // something to fill in, and behind them for `pagebreak`. An opening `(` or `[` after the cursor
  // suppresses the call form, and in math the arguments take parentheses on one line, even for
  // `emph` and `table`.
  const Case cases[] = {
      {"ctx/call1.rnl", "#|", "emph", "emph[${}]"},
      {"ctx/call2.rnl", "#|", "table", "table(\n  ${}\n)"},
      {"ctx/call3.rnl", "#|(", "table", std::nullopt},
      {"ctx/call4.rnl", "#|[", "strong", std::nullopt},
      {"ctx/call5.rnl", "#|", "pagebreak", "pagebreak()${}"},
      {"ctx/call6.rnl", "#|", "rgb", "rgb(${})"},
      {"ctx/call7.rnl", "$a|$", "emph", "emph(${})"},
      {"ctx/call8.rnl", "$a|$", "table", "table(${})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + std::string(" ") + c.func);
    // Each case needs its own context, since the call form depends on the text around the cursor.
    At at(c.path, c.text);
    push_value_entry(at.ctx, c.func, at.global(c.func), true, std::nullopt, std::nullopt);
    EXPECT_EQ(apply(at.last()), c.apply);
    EXPECT_EQ(at.last().kind, CompletionEntryKind::Function);
    ASSERT_TRUE(at.last().detail.has_value());  // the library documents its functions
  }
}

TEST(PushValueEntry, SelfOnlyFunctionsTakeEmptyBrackets) {
  At at("ctx/self.rnl", "#|");
  // `len` is taken from the scope of the string type, so it is a method whose only parameter is
  // the string itself; nothing is left to write between the parentheses.
  const Binding* len = Type(types::str).scope().get("len");
  ASSERT_TRUE(len);
  push_value_entry(at.ctx, "len", len->value(), true, std::nullopt, std::nullopt);
  EXPECT_EQ(apply(at.last()), "len()${}");
  // The same function pushed with the flag off gets no call form, which shows that the parentheses
  // come from the flag and not from the value.
  push_value_entry(at.ctx, "len", len->value(), false, std::nullopt, std::nullopt);
  EXPECT_EQ(apply(at.last()), std::nullopt);
}

TEST(PushValueEntry, DetailIsTheRepresentationUnlessItIsTheLabel) {
  At at("ctx/detail.rnl", "#|");
  // The representation of 42 is `42`, the same as the label, so a detail would say nothing new.
  // Under the label `answer` it does, and without a label the representation becomes the label
  // itself.
  push_value_entry(at.ctx, "42", Value(int64_t{42}), false, std::nullopt, std::nullopt);
  EXPECT_FALSE(at.last().detail.has_value());
  push_value_entry(at.ctx, "answer", Value(int64_t{42}), false, std::nullopt, std::nullopt);
  EXPECT_EQ(at.last().detail->view(), "42");
  push_value_entry(at.ctx, std::nullopt, Value(int64_t{42}), false, std::nullopt, std::nullopt);
  EXPECT_EQ(at.last().label.view(), "42");
  EXPECT_FALSE(at.last().detail.has_value());
  push_value_entry(at.ctx, "str", Value(Type(types::str)), false, std::nullopt, std::nullopt);
  EXPECT_EQ(at.last().kind, CompletionEntryKind::Type);
}

TEST(WrapAllApplies, WrapsEveryEntryCollected) {
  // The four entries cover the different starting points: an apply text made from a key, none at
  // all, and two from snippets.
  At at("ctx/wrap.rnl", "#f(a,|)");
  push_value_entry(at.ctx, "b c", Value(int64_t{1}), false, std::nullopt, std::nullopt);
  push_value_entry(at.ctx, "plain", Value(int64_t{1}), false, std::nullopt, std::nullopt);
  push_snippet_entry(at.ctx, "snip", "x(${})", "a snippet");
  push_snippet_entry(at.ctx, "snip", "x(${})", "a snippet");
  // An entry without an apply text is wrapped around its label, so `plain` turns into ` plain;`.
  // Without that fallback the prefix and suffix would be lost for it.
  wrap_all_applies(at.ctx, " ", ";");
  // The repeated snippet is kept: pushing does not remove duplicates.
  ASSERT_EQ(at.ctx.entries.size(), 4u);
  EXPECT_EQ(apply(at.ctx.entries[0]), " at(\"b c\");");
  EXPECT_EQ(apply(at.ctx.entries[1]), " plain;");
  EXPECT_EQ(apply(at.ctx.entries[2]), " x(${});");
  EXPECT_EQ(at.ctx.entries[3].kind, CompletionEntryKind::Syntax);
}

TEST(TextBeforeWindow, StopsAtTheCursorAndACharacterBoundary) {
  At ascii("ctx/window1.rnl", "#cite(<|");
  // The text holds 7 bytes, so a window of 15 is cut to what there is. A window of 3 takes the
  // last three bytes, `e(<`.
  EXPECT_EQ(text_before_window(ascii.ctx, 15), "#cite(<");
  EXPECT_EQ(text_before_window(ascii.ctx, 3), "e(<");
  // "é" is two bytes: a window that starts inside it takes the whole character.
  At wide("ctx/window2.rnl", "é<|");
  EXPECT_EQ(text_before_window(wide.ctx, 2), "é<");
}

TEST(Complete, AnswersNothingOrEntriesForAnyCursor) {
  const char* sources[] = {
      "",
      "= Heading\n#let x = (1, 2\n$ a.b $ #{ let f(x) = x.; f(1). }",
      "#import \"missing.rnl\": *\n#x.\n<broken @ref #cite(<",
      "#[unclosed \"string\n/* comment",
      "\xff\xfe invalid é ü",
      "@F",
  };
  int index = 0;
  for (const char* text : sources) {
    std::string path = "ctx/any" + std::to_string(index++) + ".rnl";
    TestIdeWorld world(path, text);
    Source source = world.main_source();
    // The bounds below use the text the source holds and not the literal, so they stay right if
    // the two differ, as they might for the invalid bytes.
    std::string_view body = source.text();
    // Goes two positions past the end on purpose, and through every byte, including those in the
    // middle of a character.
    for (size_t cursor = 0; cursor <= body.size() + 2; cursor++) {
      std::optional<Completions> result = complete::complete(world, nullptr, source, cursor, true);
      // Having nothing to offer is a valid answer; only the results that do come are checked.
      if (!result) continue;
      // The replaced range has to start at or before the cursor and within the text, even when the
      // cursor itself lies beyond the end.
      EXPECT_LE(result->apply_from, std::min(cursor, body.size()));
      for (const CompletionEntry& entry : result->entries) EXPECT_LE(static_cast<int>(entry.kind), 9);
    }
  }
}

TEST(Complete, SurvivesALargeSource) {
  std::string text;
  while (text.size() < (1u << 20)) text += "= Part\nSome *text* and #emph[more] $x^2$ #let v = 1\n";
  TestIdeWorld world("ctx/large.rnl", text);
  Source source = world.main_source();
  // The text is at least 1,048,576 bytes long, so only the start, the middle, the last byte and
  // the end are tried; the test above covers every position on short texts.
  for (size_t cursor : {size_t{0}, text.size() / 2, text.size() - 1, text.size()}) {
    std::optional<Completions> result = complete::complete(world, nullptr, source, cursor, true);
    if (result) {
      EXPECT_LE(result->apply_from, cursor);
    }
  }
}

}  // namespace

}  // namespace runel::context_test
