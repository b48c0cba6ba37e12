/*
 * Checks the syntax services of RunelBridge: highlight tokens, prose ranges, cursor mode and
 * bracket matching. FakeSyntax installs a copy of the real function table with these entries
 * replaced, and the tests set its static members after constructing it, since the constructor
 * resets them. The wrappers are then called with QStrings, and the tests compare both the
 * converted result and what reached the fake. The last test runs without a fake and pins down that
 * real offsets count UTF-16 units.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "core/compile/bridge_api.h"
#include "core/compile/runel_bridge.h"

namespace runel_bridge_syntax_test {

using Kind = RunelSyntaxToken::Kind;

// A bridge whose syntax services answer with what a test hands in. It records the text and offset
// of the last call, counts calls and releases, and checks that every release gets the record
// unchanged.
struct FakeSyntax {
  // Static because the function table holds plain pointers without an object; two fakes alive
  // together would overwrite each other's answers.
  static inline HighlightResult spans{};
  static inline TextRangesResult ranges{};
  static inline uint32_t mode = 0;
  static inline bool partnerFound = false;
  static inline uint32_t partner = 0;
  static inline int calls = 0;
  static inline int releases = 0;
  static inline bool releasedUnchanged = true;
  static inline std::string text;
  static inline uint32_t offset = 0;

  static HighlightResult highlight(const char* given) noexcept {
    ++calls;
    text = given;
    return spans;
  }
  static void releaseHighlight(HighlightResult given) noexcept {
    ++releases;
    releasedUnchanged &= given.items == spans.items && given.count == spans.count && given.ok == spans.ok;
  }
  static TextRangesResult textRanges(const char* given) noexcept {
    ++calls;
    text = given;
    return ranges;
  }
  // Unlike the highlight release, this entry takes the pointer and the count separately, so both
  // are compared with the record handed out.
  static void releaseRanges(ProseRangeRecord* items, uint64_t count) noexcept {
    ++releases;
    releasedUnchanged &= items == ranges.items && count == ranges.count;
  }
  static uint32_t cursorMode(const char* given, uint32_t at) noexcept {
    ++calls;
    text = given;
    offset = at;
    return mode;
  }
  static bool findMatchingBracket(const char* given, uint32_t at, uint32_t* out) noexcept {
    ++calls;
    text = given;
    offset = at;
    // The wrapper must not read what a failed search leaves behind.
    *out = partnerFound ? partner : 99;
    return partnerFound;
  }

  // partner and offset keep their old values: partner is read only once partnerFound is true, and
  // a test compares offset only after a call has written it.
  FakeSyntax() {
    spans = {};
    ranges = {};
    mode = 0;
    partnerFound = false;
    calls = releases = 0;
    releasedUnchanged = true;
    text.clear();
    // Entries that aren't replaced below keep pointing at the real bridge.
    api = BridgeApi::real();
    api.highlight = &highlight;
    api.freeHighlightResult = &releaseHighlight;
    api.textRanges = &textRanges;
    api.freeTextRanges = &releaseRanges;
    api.cursorMode = &cursorMode;
    api.findMatchingBracket = &findMatchingBracket;
    // The address of a member is installed, so the object has to stay where it is until the
    // destructor restores the previous table.
    previous = BridgeApi::install(&api);
  }
  ~FakeSyntax() { BridgeApi::install(previous); }

  BridgeApi api;
  const BridgeApi* previous;
};

TEST(RunelBridgeSyntax, HighlightTokensSkipUncolouredSpansAndShiftByTheBase) {
  // Codes 21 and 22 yield no token, so six spans become four. The last span has an offset and a
  // length above the signed 32-bit maximum, and both have to come through as positive numbers.
  HighlightSpanRecord items[] = {
      {0, 14, 9}, {8, 6, 3}, {15, 1, 21}, {16, 2, 22}, {18, 1, 20}, {4000000000u, 3000000000u, 0},
  };
  FakeSyntax bridge;
  FakeSyntax::spans = {items, 6, nullptr, true};
  const QList<RunelSyntaxToken> plain = {
      {0, 14, Kind::heading}, {8, 6, Kind::strong}, {18, 1, Kind::error}, {4000000000, 3000000000, Kind::comment}};
  EXPECT_EQ(RunelBridge::highlightTokens(QStringLiteral("= Title *bold* ü")), plain);
  // The text arrives as UTF-8, where ü is the two bytes C3 BC.
  EXPECT_EQ(FakeSyntax::text, "= Title *bold* \xC3\xBC");
  EXPECT_EQ(RunelBridge::highlightTokens(QStringLiteral("x"), 0), plain);
  // The base moves locations and leaves lengths alone: the token at 8 with length 6 becomes 108
  // with length 6. The last one reaches 4000000100 without wrapping.
  QList<RunelSyntaxToken> shifted = RunelBridge::highlightTokens(QStringLiteral("x"), 100);
  ASSERT_EQ(shifted.size(), plain.size());
  for (qsizetype i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(shifted[i], (RunelSyntaxToken{plain[i].location + 100, plain[i].length, plain[i].kind})) << i;
  }
  EXPECT_EQ(FakeSyntax::calls, 3);
  EXPECT_EQ(FakeSyntax::releases, 3);
  EXPECT_TRUE(FakeSyntax::releasedUnchanged);
}

// The fake is primed with one usable span and one range, so a call that did get through would
// return something. A null QString and an empty one are treated alike.
TEST(RunelBridgeSyntax, AnEmptyTextAsksTheBridgeNothing) {
  HighlightSpanRecord span{0, 1, 3};
  ProseRangeRecord range{0, 1};
  FakeSyntax bridge;
  FakeSyntax::spans = {&span, 1, nullptr, true};
  FakeSyntax::ranges = {&range, 1};
  EXPECT_TRUE(RunelBridge::highlightTokens(QString()).isEmpty());
  EXPECT_TRUE(RunelBridge::highlightTokens(QStringLiteral(""), 100).isEmpty());
  EXPECT_TRUE(RunelBridge::textRanges(QString()).isEmpty());
  EXPECT_EQ(FakeSyntax::calls, 0);
  EXPECT_EQ(FakeSyntax::releases, 0);
}

TEST(RunelBridgeSyntax, UnusableRecordsGiveNothingAndAreStillReleased) {
  HighlightSpanRecord span{0, 1, 3};
  ProseRangeRecord range{0, 1};
  // Each case pairs a highlight record with a ranges record. Ranges carry no ok flag, so the last
  // case gives them an empty record and is about highlighting alone. The count ~uint64_t(0) would
  // be -1 as a signed number and must not be used as a loop limit.
  const struct {
    const char* name;
    HighlightResult spans;
    TextRangesResult ranges;
  } cases[] = {
      {"null items with a count", {nullptr, 1000000000, nullptr, true}, {nullptr, 1000000000}},
      {"no items", {&span, 0, nullptr, true}, {&range, 0}},
      {"a count that is negative as a signed count", {&span, ~std::uint64_t(0), nullptr, true}, {&range, ~std::uint64_t(0)}},
      {"highlight not ok", {&span, 1, nullptr, false}, {nullptr, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSyntax bridge;
    FakeSyntax::spans = c.spans;
    FakeSyntax::ranges = c.ranges;
    EXPECT_TRUE(RunelBridge::highlightTokens(QStringLiteral("*b*")).isEmpty());
    EXPECT_TRUE(RunelBridge::textRanges(QStringLiteral("b")).isEmpty());
    // Also a null pointer goes back to the release entry.
    EXPECT_EQ(FakeSyntax::calls, 2);
    // One release for each of the two calls, although neither gave a result.
    EXPECT_EQ(FakeSyntax::releases, 2);
    EXPECT_TRUE(FakeSyntax::releasedUnchanged);
  }
}

TEST(RunelBridgeSyntax, TextRangesAreCopiedInOrder) {
  // 4294967295 is the largest 32-bit offset; read as signed it would come out as -1.
  ProseRangeRecord items[] = {{0, 3}, {5, 3}, {4294967295u, 1}};
  FakeSyntax bridge;
  FakeSyntax::ranges = {items, 3};
  EXPECT_EQ(RunelBridge::textRanges(QStringLiteral("one *two* three")),
            (QList<TextRange>{{0, 3}, {5, 3}, {4294967295, 1}}));
  EXPECT_EQ(FakeSyntax::text, "one *two* three");
  EXPECT_EQ(FakeSyntax::releases, 1);
  EXPECT_TRUE(FakeSyntax::releasedUnchanged);
}

// The mode is returned as the bridge's raw number, here 4. The largest 32-bit offset is still
// passed on, even though the text is a single character: the wrapper checks the range of the type,
// not the length of the text.
TEST(RunelBridgeSyntax, CursorModeAndBracketsPassTheOffsetThrough) {
  FakeSyntax bridge;
  FakeSyntax::mode = 4;
  EXPECT_EQ(RunelBridge::syntaxContextAt(QStringLiteral("$ \"s\" $"), 3), 4u);
  EXPECT_EQ(FakeSyntax::text, "$ \"s\" $");
  EXPECT_EQ(FakeSyntax::offset, 3u);
  EXPECT_EQ(RunelBridge::syntaxContextAt(QStringLiteral("x"), std::numeric_limits<quint32>::max()), 4u);
  EXPECT_EQ(FakeSyntax::offset, std::numeric_limits<quint32>::max());

  FakeSyntax::partnerFound = true;
  FakeSyntax::partner = 4;
  EXPECT_EQ(RunelBridge::matchingBracket(QStringLiteral("#f(a)"), 2), 4);
  EXPECT_EQ(FakeSyntax::offset, 2u);
  FakeSyntax::partnerFound = false;
  // The fake wrote 99 to the output this time, so nullopt shows that the wrapper went by the
  // returned bool.
  EXPECT_EQ(RunelBridge::matchingBracket(QStringLiteral("plain"), 2), std::nullopt);
  EXPECT_EQ(FakeSyntax::calls, 4);

  // Offsets the bridge cannot take are answered without it.
  for (qint64 offset : {qint64(-1), qint64(std::numeric_limits<quint32>::max()) + 1}) {
    // Cast to 32 bits, -1 would become 4294967295 and 4294967296 would become 0, both of which
    // look like valid offsets. The mode falls back to none and the bracket search to nullopt.
    SCOPED_TRACE(offset);
    EXPECT_EQ(RunelBridge::syntaxContextAt(QStringLiteral("x"), offset), quint32(RunelBridge::CursorMode::none));
    EXPECT_EQ(RunelBridge::matchingBracket(QStringLiteral("()"), offset), std::nullopt);
  }
  // Still the four calls from above: the out-of-range offsets added none.
  EXPECT_EQ(FakeSyntax::calls, 4);
}

// Looks for the kind alone, so the test doesn't fix how many tokens the real highlighter gives or
// where.
bool hasKind(const QList<RunelSyntaxToken>& tokens, Kind kind) {
  return std::any_of(tokens.begin(), tokens.end(), [kind](const RunelSyntaxToken& t) { return t.kind == kind; });
}

TEST(RunelBridgeSyntax, TheRealBridgeAnswersInUtf16) {
  QList<RunelSyntaxToken> tokens = RunelBridge::highlightTokens(QStringLiteral("= A *b*"));
  EXPECT_TRUE(hasKind(tokens, Kind::heading));
  EXPECT_TRUE(hasKind(tokens, Kind::strong));

  // A character outside the basic plane is two units, and so is its offset shift; a lone
  // surrogate reaches the bridge as one replacement character, still one unit.
  EXPECT_EQ(RunelBridge::highlightTokens(QStringLiteral("😀 *b*"), 10), (QList<RunelSyntaxToken>{{13, 3, Kind::strong}}));
  // The lone surrogate is unit 0 and the space unit 1, so the strong text starts at 2. Its
  // replacement character takes three bytes in UTF-8, but the result counts units.
  QString lone = QString(QChar(0xD800)) + QStringLiteral(" *b*");
  EXPECT_EQ(RunelBridge::highlightTokens(lone), (QList<RunelSyntaxToken>{{2, 3, Kind::strong}}));
  // The emoji takes units 0 and 1, the space 2, "#" 3 and "f" 4; the opening bracket at 5 then
  // pairs with the closing one at 7.
  EXPECT_EQ(RunelBridge::matchingBracket(QStringLiteral("😀 #f(a)"), 5), 7);
  EXPECT_EQ(RunelBridge::matchingBracket(QStringLiteral("plain"), 2), std::nullopt);
  // Unit 6 is the space after x, inside the let statement, so the mode is code although the text
  // begins in markup.
  EXPECT_EQ(RunelBridge::cursorModeFromCode(RunelBridge::syntaxContextAt(QStringLiteral("#let x = 1"), 6)),
            RunelBridge::CursorMode::code);
  // The space inside the text joins the words; the markup splits them.
  EXPECT_EQ(RunelBridge::textRanges(QStringLiteral("😀 don't *two*")), (QList<TextRange>{{0, 8}, {10, 3}}));
}

}  // namespace runel_bridge_syntax_test
