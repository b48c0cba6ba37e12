/*
 * Checks how completion works up to the list that is shown: scoring one label against a prefix,
 * ranking the items, deciding from the text and caret whether to ask at all, and building the
 * context from the compiler's answer. The last step uses all the others. The compiler is replaced
 * by fakes that give fixed answers and count their calls, so the tests can also tell when it must
 * not be asked. The fakes keep static state, so each case sets it anew.
 */
#include <gtest/gtest.h>

#include "core/compile/bridge_api.h"
#include "core/editor/services/completion_engine.h"

namespace completion_engine_test {

using Kind = CompletionItem::Kind;

CompletionItem item(const char* label, Kind kind) {
  CompletionItem out;
  out.label = QString::fromUtf8(label);
  out.kind = kind;
  out.applyText = out.label;
  return out;
}

QStringList labels(const QList<CompletionItem>& items) {
  QStringList out;
  for (const CompletionItem& i : items) out.append(i.label);
  return out;
}

// Answers every cursor-mode query with `mode` and counts the queries.
struct FakeMode {
  // Static because the bridge takes a plain function pointer, which cannot carry an object.
  static inline std::uint32_t mode = 0;
  static inline int queries = 0;
  static std::uint32_t cursorMode(const char*, std::uint32_t) noexcept {
    ++queries;
    return mode;
  }
  // Starts from the real entries and replaces only the cursor mode. The bridge is given a pointer
  // to the member api, so this object must outlive every call made through it; the destructor puts
  // the former entries back.
  explicit FakeMode(std::uint32_t answer) {
    mode = answer;
    queries = 0;
    api = BridgeApi::real();
    api.cursorMode = &cursorMode;
    previous = BridgeApi::install(&api);
  }
  ~FakeMode() { BridgeApi::install(previous); }
  BridgeApi api;
  const BridgeApi* previous;
};

TEST(CompletionEngine, Scores) {
  // For a label that begins with the prefix, these scores are 10000 less the label's length, plus
  // 100 when the case agrees: set gives 10000 + 100 - 3 = 10097, Set gives 9997 and Éclair 10000 -
  // 6 = 9994. Letters that are merely in order, as in page-break for pb, score far lower. An empty
  // prefix scores 0, which is a match, while nullopt means none.
  const struct {
    const char* label;
    const char* prefix;
    std::optional<int> score;
  } cases[] = {
      {"set", "se", 10097},
      {"Set", "se", 9997},
      {"set", "", 0},
      {"page-break", "pb", 59},
      {"xabc", "ab", 35},
      {"text", "tt", 40},
      {"ba", "a", 10},
      {"abc", "ad", std::nullopt},
      {"", "a", std::nullopt},
      // Lowercasing and composition reach beyond ASCII; the length counts what a user sees.
      {"Éclair", "éc", 9994},
      {"école", "e\xCC\x81" "c", 10095},
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 10098},
      // A decomposed letter is one character: its base alone is no prefix of it.
      {"e\xCC\x81t\xC3\xA9", "e", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " / " + c.prefix);
    EXPECT_EQ(CompletionEngine::fuzzyScore(QString::fromUtf8(c.label), QString::fromUtf8(c.prefix)), c.score);
  }
}

TEST(CompletionEngine, RankingOrdersByScoreThenKindThenCompilerOrder) {
  // Both begin with h, and the shorter label wins: 10099 against 10093.
  EXPECT_EQ(labels(CompletionEngine::rankItems({item("heading", Kind::function), item("h", Kind::syntax)}, "h")),
            (QStringList{"h", "heading"}));
  // The first three labels have the same length and prefix and so the same score. The font then
  // comes before the functions, and those two keep the order they were given in.
  const QList<CompletionItem> tied = {item("abc", Kind::function), item("abd", Kind::font), item("abe", Kind::function),
                                      item("zzz", Kind::font)};
  EXPECT_EQ(labels(CompletionEngine::rankItems(tied, "ab")), (QStringList{"abd", "abc", "abe"}));
  // An empty prefix gives every item 0, so only kind and given order decide.
  EXPECT_EQ(labels(CompletionEngine::rankItems(tied, "")), (QStringList{"abd", "zzz", "abc", "abe"}));
}

TEST(CompletionEngine, AWholeKeywordListsEverythingAfterItsMatches) {
  const QList<CompletionItem> items = {item("x", Kind::constant), item("letter", Kind::function),
                                       item("c", Kind::function),  item("let", Kind::syntax),
                                       item("b", Kind::symbol),    item("a", Kind::font)};
  // The two matches come first by score. The others follow by kind, not in the given order: font,
  // symbol, function, constant.
  EXPECT_EQ(labels(CompletionEngine::rankItems(items, "let")), (QStringList{"let", "letter", "a", "b", "c", "x"}));
  // Without the keyword's own syntax item only the matches remain.
  QList<CompletionItem> withoutKeyword = items;
  // Index 3 is the let item. Writing to the copy leaves items as it was for the checks below.
  withoutKeyword[3].kind = Kind::function;
  EXPECT_EQ(labels(CompletionEngine::rankItems(withoutKeyword, "let")), (QStringList{"let", "letter"}));
  // No label matches while, but it is a whole keyword, so the full list is shown by kind, with
  // syntax between symbol and function.
  EXPECT_EQ(labels(CompletionEngine::rankItems(items, "while")), (QStringList{"a", "b", "let", "letter", "c", "x"}));
  // One letter more than the keyword makes it an ordinary prefix again.
  EXPECT_EQ(labels(CompletionEngine::rankItems(items, "lett")), (QStringList{"letter"}));
  // Past a whole keyword with no match, nothing is listed.
  EXPECT_TRUE(CompletionEngine::rankItems(items, "lettx").isEmpty());
}

TEST(CompletionEngine, Trigger) {
  const struct {
    const char* name;
    const char* text;
    qint64 caret;  // -1: the end
    std::uint32_t mode;
    bool expected;
    // Whether the cursor mode has to be asked for. References, blanks after no trigger and carets
    // outside the text are settled from the text alone.
    bool asks;
  } cases[] = {
      {"a word in code", "#im", -1, 1, true, true},
      {"a word in markup", "im", -1, 0, false, true},
      {"a reference", "see @fig", -1, 0, true, false},
      {"the at sign alone", "see @", -1, 0, true, false},
      {"a run to the text start is no reference", "fig", -1, 0, false, true},
      {"after an equals sign in code", "#let x = ", -1, 1, true, true},
      {"after an equals sign in markup", "x = ", -1, 0, false, true},
      {"after a blank that follows no trigger", "#let x ", -1, 1, false, false},
      {"only blanks", " \t ", -1, 1, false, false},
      {"an open string in code", "#f(\"a ", -1, 1, true, true},
      {"an open string in markup", "#f(\"a", -1, 0, false, true},
      {"an open string in math", "#f(\"a", -1, 2, false, true},
      {"a closed string goes on to the word rule", "#f(\"a\") ", -1, 1, false, false},
      {"a closed string then a comma", "#f(\"a\", ", -1, 1, true, true},
      {"an escaped quote opens no string", "#f(\\\"a ", -1, 1, false, false},
      {"an escaped backslash leaves the quote open", "#f(\\\\\"a ", -1, 1, true, true},
      {"a quote on an earlier line", "\"a\n#f(x) ", -1, 1, false, false},
      {"caret 0", "#im", 0, 1, false, false},
      {"caret past the end", "#im", 4, 1, false, false},
      {"a negative caret", "#im", -5, 1, false, false},
      {"a letter word in math", "$alpha", -1, 2, true, true},
      {"a word with a digit in math", "$x2", -1, 2, true, true},
      {"a number in math", "$12", -1, 2, false, true},
      {"a bare parenthesis in math", "$(", -1, 2, false, true},
      {"a string inside math", "$x", -1, 4, false, true},
      {"an unknown mode", "#x", -1, 7, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, which resets the count and restores the bridge before the next one.
    FakeMode bridge(c.mode);
    const QString text = QString::fromUtf8(c.text);
    const qint64 caret = c.caret == -1 ? text.size() : c.caret;
    EXPECT_EQ(CompletionEngine::shouldComplete(text, caret), c.expected);
    EXPECT_EQ(FakeMode::queries, c.asks ? 1 : 0);
  }
}

// A compiler that answers with a fixed response and counts its requests.
struct FakeRequest {
  static inline CompletionEngine::Response response;
  static inline int requests = 0;
  static inline qint64 askedCaret = -1;
  static CompletionEngine::Response answer(const QString&, qint64 caret) {
    ++requests;
    askedCaret = caret;
    return response;
  }
};

TEST(CompletionEngine, MakeContext) {
  const QList<CompletionItem> items = {item("letter", Kind::function), item("let", Kind::syntax),
                                       item("align", Kind::font)};
  const struct {
    const char* name;
    const char* text;
    qint64 caret;
    qint64 applyOffset;
    QList<CompletionItem> items;
    std::optional<QString> prefix;  // absent: no context
    TextRange range;
    QStringList ranked;
    int requests;
  } cases[] = {
      {"a typed word", "#le", 3, 1, items, "le", {1, 2}, {"let", "letter"}, 1},
      {"a whole keyword", "#let", 4, 1, items, "let", {1, 3}, {"let", "letter", "align"}, 1},
      {"nothing matches", "#lett", 5, 1, {items[1], items[2]}, std::nullopt, {}, {}, 1},
      {"an offset past the caret", "#le", 3, 3000, items, "", {3, 0}, {"align", "let", "letter"}, 1},
      {"an offset past the caret inside the text", "#le x", 3, 4, items, "", {4, 0}, {"align", "let", "letter"}, 1},
      {"no items", "#le", 3, 1, {}, std::nullopt, {}, {}, 1},
      {"a failed trigger", "#le ", 4, 1, items, std::nullopt, {}, {}, 0},
      {"a negative caret", "#le", -5, 0, items, std::nullopt, {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Code mode, so a typed word passes the trigger and the outcome depends on the case's own
    // values.
    FakeMode bridge(1);
    FakeRequest::response = {c.applyOffset, c.items};
    FakeRequest::requests = 0;
    const std::optional<CompletionEngine::Context> context =
        CompletionEngine::makeContext(QString::fromUtf8(c.text), c.caret, &FakeRequest::answer);
    EXPECT_EQ(FakeRequest::requests, c.requests);
    // An assertion, because the prefix is dereferenced below. It ends the whole test, so later
    // cases do not run after a mismatch.
    ASSERT_EQ(context.has_value(), c.prefix.has_value());
    if (!context) continue;
    // The compiler gets the caret as given, not the offset.
    EXPECT_EQ(FakeRequest::askedCaret, c.caret);
    EXPECT_EQ(context->prefix, *c.prefix);
    EXPECT_EQ(context->replaceRange, c.range);
    EXPECT_EQ(labels(context->items), c.ranked);
  }
}

}  // namespace completion_engine_test
