/*
 * Checks how a text is split into lines and how the table of line starts is kept up to date by
 * edits. A table entry holds the byte offset at which a line starts and the number of UTF-16 units
 * before it. Hand-written tables pin down lines(), which builds the table from a whole text; the
 * edit tests then compare the table inside a Lines object with lines() of the edited text, so they
 * rely on that builder. The last test does this over long chains of random edits and checks
 * lookups against a plain count.
 */
#include "runel/syntax/lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace runel {

// Found by GoogleTest through argument-dependent lookup, so it must sit in the type's namespace.
void PrintTo(const LineStart& s, std::ostream* os) {
  *os << "(" << s.byte << "," << s.utf16 << ")";
}

namespace lines_test {

using Table = std::vector<LineStart>;

// Copies the entries into a vector, so that tables can be compared with `==` and a saved one stays
// valid after a later edit.
Table table_of(const Lines& l) { return Table(l.line_starts().begin(), l.line_starts().end()); }

// Texts are built from named pieces so that the cases read as the characters they hold.
const std::string CR = "\r";
const std::string LF = "\n";
const std::string NEL = "\xC2\x85";
const std::string LS = "\xE2\x80\xA8";
const std::string PS = "\xE2\x80\xA9";
const std::string E_ACUTE = "\xC3\xA9";       // U+00E9
const std::string EURO = "\xE2\x82\xAC";      // U+20AC
// Four bytes but two UTF-16 units, so it makes the two offsets of a table entry drift apart; the
// other pieces take one unit per character.
const std::string GRIN = "\xF0\x9F\x98\x80";  // U+1F600

struct TableCase {
  const char* name;
  std::string text;
  Table expected;
};

// Entries are {byte, utf16}, and the first is {0, 0} even for empty text. In the astral case the
// emoji takes 4 bytes and 2 units and the line feed one of each, so the next line starts at {5,
// 3}. In "lead before break" the E2 must not swallow the line feed behind it.
std::vector<TableCase> table_cases() {
  return {
      {"empty", "", {{0, 0}}},
      {"no break", "abc", {{0, 0}}},
      {"lf", "a" + LF + "b", {{0, 0}, {2, 2}}},
      {"crlf", "a" + CR + LF + "b", {{0, 0}, {3, 3}}},
      {"cr", "a" + CR + "b", {{0, 0}, {2, 2}}},
      {"trailing lf", "a" + LF, {{0, 0}, {2, 2}}},
      {"trailing cr", "a" + CR, {{0, 0}, {2, 2}}},
      {"lf cr is two", LF + CR, {{0, 0}, {1, 1}, {2, 2}}},
      {"cr cr lf", CR + CR + LF, {{0, 0}, {1, 1}, {3, 3}}},
      {"vt ff", "\v\f", {{0, 0}, {1, 1}, {2, 2}}},
      {"nel", "a" + NEL + "b", {{0, 0}, {3, 2}}},
      {"line separator", "a" + LS + "b", {{0, 0}, {4, 2}}},
      {"paragraph separator", PS + PS, {{0, 0}, {3, 1}, {6, 2}}},
      {"astral", GRIN + LF + "x", {{0, 0}, {5, 3}}},
      {"two and three bytes", E_ACUTE + EURO + LF, {{0, 0}, {6, 3}}},
      // Malformed bytes count as one character each and are never read past the end.
      {"lone lead", "\xE2" + LF, {{0, 0}, {2, 2}}},
      {"truncated astral", "\xF0\x9F" + LF, {{0, 0}, {3, 3}}},
      {"stray continuation", "\x80" + LF, {{0, 0}, {2, 2}}},
      {"lead before break", "\xE2\n\x80\xA8", {{0, 0}, {2, 2}}},
      {"lead at end", "a\n\xF0", {{0, 0}, {2, 2}}},
  };
}

TEST(LinesTest, BuildsTable) {
  for (const TableCase& c : table_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines(c.text), c.expected);
    EXPECT_EQ(table_of(Lines::new_(c.text)), c.expected);
  }
}

// Plain text is scanned several bytes at a time: each case after every count of plain bytes up to
// two such steps, and before enough of them for a step, starts its lines as many bytes later.
TEST(LinesTest, BuildsTableAtEveryOffset) {
  for (const TableCase& c : table_cases()) {
    for (size_t before = 0; before <= 16; before++) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before));
      // The first entry stays {0, 0}, so the shift begins at index 1. An `x` is one byte and one
      // unit, so both offsets grow alike: the "lf" case after 3 of them expects {5, 5}. The 17
      // trailing ones hold no break and add no entry.
      Table expected = c.expected;
      for (size_t i = 1; i < expected.size(); i++) {
        expected[i].byte += before;
        expected[i].utf16 += before;
      }
      EXPECT_EQ(lines(std::string(before, 'x') + c.text + std::string(17, 'x')), expected);
    }
  }
}

// Empty text is one line, and offset 0 is its end, which the lookups accept.
TEST(LinesTest, DefaultIsEmptyText) {
  Lines l;
  EXPECT_EQ(l.text(), "");
  EXPECT_EQ(l.len_lines(), 1u);
  EXPECT_EQ(l.byte_to_utf16(0), 0u);
}

TEST(LinesTest, ByteLookups) {
  // Lines: 0 "a\u00e9\r\n" (bytes 0..5), 1 "\U0001F600\u2028" (5..12), 2 "b" (12..13).
  const Lines l = Lines::new_("a" + E_ACUTE + CR + LF + GRIN + LS + "b");
  ASSERT_EQ(table_of(l), (Table{{0, 0}, {5, 4}, {12, 7}}));

  struct Case {
    size_t byte;
    std::optional<size_t> line;
    std::optional<size_t> utf16;
    std::optional<std::pair<size_t, size_t>> line_column;
  };
  using P = std::pair<size_t, size_t>;
  // byte_to_line answers for offsets inside a character too; the other two lookups need a
  // character boundary and give nothing there. Columns count characters, not units: byte 9 is unit
  // 6 but column 1, since the emoji before it is one character. The end of the text is valid, one
  // byte further is not.
  const Case cases[] = {
      {0, 0, 0, P{0, 0}},
      {1, 0, 1, P{0, 1}},
      {2, 0, std::nullopt, std::nullopt},  // inside U+00E9
      {3, 0, 2, P{0, 2}},
      {4, 0, 3, P{0, 3}},  // between CR and LF
      {5, 1, 4, P{1, 0}},
      {6, 1, std::nullopt, std::nullopt},  // inside U+1F600
      {8, 1, std::nullopt, std::nullopt},
      {9, 1, 6, P{1, 1}},
      {10, 1, std::nullopt, std::nullopt},  // inside U+2028
      {12, 2, 7, P{2, 0}},
      {13, 2, 8, P{2, 1}},  // the end of the text
      {14, std::nullopt, std::nullopt, std::nullopt},
      {1000, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(l.byte_to_line(c.byte), c.line);
    EXPECT_EQ(l.byte_to_utf16(c.byte), c.utf16);
    EXPECT_EQ(l.byte_to_line_column(c.byte), c.line_column);
  }

  const Lines simple = Lines::new_("ab\ncd");
  EXPECT_EQ(simple.byte_to_line_column(5), (P{1, 2}));
}

TEST(LinesTest, LineColumnToByte) {
  struct Case {
    std::string text;
    size_t line;
    size_t column;
    std::optional<size_t> byte;
  };
  const Case cases[] = {
      {"ab\ncd", 0, 0, 0},
      {"ab\ncd", 0, 2, 2},
      {"ab\ncd", 0, 3, 3},  // the line feed is a column too
      {"ab\ncd", 0, 4, std::nullopt},
      {"ab\ncd", 1, 2, 5},  // the end of the text
      {"ab\ncd", 1, 3, std::nullopt},
      {"ab\ncd", 2, 0, std::nullopt},
      {"", 0, 0, 0},
      {"", 0, 1, std::nullopt},
      {"a\r\nb", 0, 2, 2},
      {"a\r\nb", 0, 3, 3},
      {"a\r\nb", 0, 4, std::nullopt},
      {E_ACUTE + GRIN + LF, 0, 1, 2},
      {E_ACUTE + GRIN + LF, 0, 2, 6},
      {E_ACUTE + GRIN + LF, 1, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " line " + std::to_string(c.line) + " column " +
                 std::to_string(c.column));
    EXPECT_EQ(Lines::new_(c.text).line_column_to_byte(c.line, c.column), c.byte);
  }
}

// The result is the number of equal bytes at the front and at the back, not a start and an end.
// For `abc` to `abXc` it is {2, 1}: the old bytes from 2 to 3 - 1 = 2, an empty range, give way to
// the `X`. The two counts must not overlap in the shorter text, so `aa` to `aaa` gives {2, 0}.
TEST(LinesTest, ReplacementRange) {
  using P = std::pair<size_t, size_t>;
  struct Case {
    const char* name;
    std::string old_text;
    std::string new_text;
    std::optional<P> expected;
  };
  // In "longer, inside a character" the two-byte letter starts at byte 4095 and its second byte
  // differs. The equal bytes reach 4096, but the prefix goes back to 4095 so that the edit does
  // not cut the letter.
  const Case cases[] = {
      {"equal", "abc", "abc", std::nullopt},
      {"both empty", "", "", std::nullopt},
      {"insert", "abc", "abXc", P{2, 1}},
      {"suffix limited by prefix", "aa", "aaa", P{2, 0}},
      {"shrink", "aaa", "aa", P{2, 0}},
      {"from empty", "", "a", P{0, 0}},
      {"to empty", "a", "", P{0, 0}},
      // U+00E9 and U+00E8 share their first byte; prefix backs out to the character start.
      {"prefix inside character", "x" + E_ACUTE + "y", "x\xC3\xA8y", P{1, 1}},
      // U+00E9 and U+0129 share their last byte; suffix backs out to the character end.
      {"suffix inside character", "x" + E_ACUTE, "x\xC4\xA9", P{1, 0}},
      {"astral change", GRIN + "a", "\xF0\x9F\x98\x81" + std::string("a"), P{0, 1}},
      // Long texts are compared a block at a time from both ends; a change at or beside a block's
      // edge is still found to the byte.
      {"long, in the middle", std::string(300, 'a') + "b" + std::string(300, 'c'),
       std::string(300, 'a') + "x" + std::string(300, 'c'), P{300, 300}},
      {"long, at a block edge", std::string(128, 'a') + std::string(200, 'c'),
       std::string(128, 'a') + "x" + std::string(199, 'c'), P{128, 199}},
      {"long, first byte", "b" + std::string(500, 'a'), "c" + std::string(500, 'a'), P{0, 500}},
      {"long, last byte", std::string(500, 'a') + "b", std::string(500, 'a') + "c", P{500, 0}},
      {"long, suffix limited by prefix", std::string(200, 'a'), std::string(201, 'a'), P{200, 0}},
      {"long, inside a character", std::string(130, 'a') + E_ACUTE + std::string(130, 'a'),
       std::string(130, 'a') + "\xC3\xA8" + std::string(130, 'a'), P{130, 130}},
      // Texts of many thousand bytes are compared in long blocks first, then in short ones.
      {"longer, in the middle", std::string(5000, 'a') + "b" + std::string(5000, 'c'),
       std::string(5000, 'a') + "x" + std::string(5000, 'c'), P{5000, 5000}},
      {"longer, at a long block's edge", std::string(8192, 'a') + std::string(4100, 'c'),
       std::string(8192, 'a') + "x" + std::string(4099, 'c'), P{8192, 4099}},
      {"longer, suffix limited by prefix", std::string(9000, 'a'), std::string(9001, 'a'), P{9000, 0}},
      {"longer, inside a character", std::string(4095, 'a') + E_ACUTE + std::string(4097, 'a'),
       std::string(4095, 'a') + "\xC3\xA8" + std::string(4097, 'a'), P{4095, 4097}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines::new_(c.old_text).replacement_range(c.new_text), c.expected);
  }
}

// The edit replaces the half-open byte range from start to end. What stands just before it
// matters: a line feed put after a lone CR joins it into one break, so the next line moves from
// {2, 2} to {3, 3} instead of a line being added.
TEST(LinesTest, EditUpdatesTable) {
  struct Case {
    const char* name;
    std::string text;
    size_t start;
    size_t end;
    std::string replacement;
    Table expected;
  };
  // Later lines shift by different amounts in the two offsets. In "astral shifts utf16" one byte
  // becomes four and one unit becomes two, so the last line goes from {4, 4} to {7, 5}.
  const Case cases[] = {
      {"lf after lone cr joins it", "a\rb", 2, 2, "\n", {{0, 0}, {3, 3}}},
      {"deleting lf of crlf", "a\r\nb", 2, 3, "", {{0, 0}, {2, 2}}},
      {"split crlf keeps line", "a\r\nb", 2, 2, "\nX", {{0, 0}, {3, 3}, {5, 5}}},
      {"text after lone cr", "a\rb", 2, 2, "x", {{0, 0}, {2, 2}}},
      {"lf after trailing cr", "a\r", 2, 2, "\n", {{0, 0}, {3, 3}}},
      {"replace cr itself", "a\r\nb", 1, 2, "", {{0, 0}, {2, 2}}},
      {"delete everything", "a\nb\nc", 0, 5, "", {{0, 0}}},
      {"insert at start", "a\nb", 0, 0, GRIN + "\n", {{0, 0}, {5, 3}, {7, 5}}},
      {"append at end", "a\nb", 3, 3, "\n", {{0, 0}, {2, 2}, {4, 4}}},
      {"join lines", "a\nb\nc", 1, 2, "", {{0, 0}, {3, 3}}},
      {"edit on later line", "a\nb\nc", 4, 5, LS, {{0, 0}, {2, 2}, {4, 4}, {7, 5}}},
      {"edit at line start after lf", "a\nb", 2, 2, "x", {{0, 0}, {2, 2}}},
      {"astral shifts utf16", "a\nb\nc", 2, 3, GRIN, {{0, 0}, {2, 2}, {7, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines l = Lines::new_(c.text);
    l.edit(c.start, c.end, c.replacement);
    std::string expected_text = c.text;
    expected_text.replace(c.start, c.end - c.start, c.replacement);
    EXPECT_EQ(l.text(), expected_text);
    EXPECT_EQ(table_of(l), c.expected);
    // Also holds the hand-written table against the builder, so a slip in the case itself shows
    // up.
    EXPECT_EQ(table_of(l), lines(expected_text));
  }
}

TEST(LinesTest, EditLeavesCopiesAlone) {
  Lines original = Lines::new_("one\ntwo");
  Lines copy = original;
  EXPECT_EQ(copy.text().data(), original.text().data());  // shared until changed

  // The copy shares its text with the original up to here, so the edit has to give it a buffer of
  // its own before writing.
  copy.edit(3, 4, "\r\n\r\n");
  EXPECT_EQ(original.text(), "one\ntwo");
  EXPECT_EQ(table_of(original), (Table{{0, 0}, {4, 4}}));
  EXPECT_EQ(copy.text(), "one\r\n\r\ntwo");
  EXPECT_EQ(table_of(copy), (Table{{0, 0}, {5, 5}, {7, 7}}));
}

TEST(LinesTest, EditWithReplacementFromOwnText) {
  Lines l = Lines::new_("ab\ncd");
  // The replacement is a view into the very text being changed, so edit() must not overwrite or
  // free those bytes before it has read them.
  l.edit(0, 0, l.text());
  EXPECT_EQ(l.text(), "ab\ncdab\ncd");
  EXPECT_EQ(table_of(l), lines(l.text()));
}

TEST(LinesTest, Replace) {
  Lines l = Lines::new_("a\r\nb");
  const char* data = l.text().data();
  EXPECT_FALSE(l.replace("a\r\nb"));
  EXPECT_EQ(l.text().data(), data);  // nothing copied or rebuilt

  struct Case {
    std::string to;
  };
  const Case cases[] = {{"a\rb"}, {"a\r\n\nb"}, {""}, {GRIN + "\r\n" + GRIN}, {"a" + NEL + "b"}};
  // The cases run on one object, so each starts from the text before it; this covers going to
  // empty text and back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    EXPECT_TRUE(l.replace(c.to));
    EXPECT_EQ(l.text(), c.to);
    EXPECT_EQ(table_of(l), lines(c.to));
  }
}

// The text is 4 bytes long. An empty range at 5 is refused as well, and so is one whose start lies
// after its end.
TEST(LinesDeathTest, EditRejectsInvalidRange) {
  struct Case {
    size_t start;
    size_t end;
    const char* message;
  };
  // "x\u00e9y": byte 2 is inside the two-byte character.
  const Case cases[] = {
      {0, 5, "outside the text"},
      {5, 5, "outside the text"},
      {3, 1, "outside the text"},
      {2, 3, "not on character boundaries"},
      {0, 2, "not on character boundaries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    EXPECT_DEATH(
        {
          Lines l = Lines::new_("x" + E_ACUTE + "y");
          l.edit(c.start, c.end, "z");
        },
        std::string("internal error: line index edit range is ") + c.message);
  }
}

// UTF-16 offset of a boundary in valid UTF-8: one unit per character start, two for astral ones.
size_t naive_utf16(std::string_view text, size_t byte) {
  // Continuation bytes have the form 10xxxxxx and are skipped; a lead byte from 0xF0 on starts a
  // four-byte character. For U+00E9 followed by U+1F600 the count is 1 + 2 = 3. A character counts
  // in full at its first byte, so `byte` must not lie inside one.
  size_t n = 0;
  for (size_t i = 0; i < byte; i++) {
    auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

TEST(LinesTest, RandomEditsMatchRebuild) {
  const std::string alphabet[] = {CR, LF, CR + LF, NEL, LS, PS, "\v", "\f",
                                  E_ACUTE, EURO, GRIN, "a", "b", " "};
  std::mt19937 rng(20240611);
  // Gives 0 to n - 1. n must not be 0, or the upper bound would wrap around.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  auto random_text = [&](size_t max_pieces) {
    std::string s;
    for (size_t i = pick(max_pieces + 1); i > 0; i--) s += alphabet[pick(std::size(alphabet))];
    return s;
  };

  Lines l = Lines::new_(random_text(30));
  for (int round = 0; round < 4000; round++) {
    if (round % 200 == 0) l = Lines::new_(random_text(30));
    std::string_view text = l.text();
    // The end of the text is included, so the list is not empty even for empty text and pick() has
    // something to choose from. The size test comes first to keep the index in range.
    std::vector<size_t> boundaries;
    for (size_t i = 0; i <= text.size(); i++) {
      if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
        boundaries.push_back(i);
      }
    }
    size_t a = boundaries[pick(boundaries.size())];
    size_t b = boundaries[pick(boundaries.size())];
    if (a > b) std::swap(a, b);
    // Keep texts short: long ranges are mostly deleted, not refilled.
    std::string replacement = random_text(b - a > 8 ? 2 : 6);

    // The view `text` points into the object about to be edited, so the old state is saved first.
    // This copy also shares the buffer, which makes each round check that edits leave copies
    // alone.
    const Lines before = l;
    const std::string old_text(text);
    const Table old_table = table_of(l);
    std::string new_text = old_text;
    new_text.replace(a, b - a, replacement);

    l.edit(a, b, replacement);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(l.text(), new_text);
    ASSERT_EQ(table_of(l), lines(new_text));
    ASSERT_EQ(before.text(), old_text);
    ASSERT_EQ(table_of(before), old_table);

    if (round % 10 != 0) continue;
    // Lookups agree with a plain count and round-trip at every character boundary.
    for (size_t i = 0; i <= new_text.size(); i++) {
      // Offsets inside a character must give nothing, and the others must lead back to the same
      // byte through line and column.
      auto lc = l.byte_to_line_column(i);
      bool boundary =
          i == new_text.size() || (static_cast<unsigned char>(new_text[i]) & 0xC0) != 0x80;
      ASSERT_EQ(lc.has_value(), boundary) << i;
      if (!boundary) continue;
      ASSERT_EQ(l.byte_to_utf16(i), naive_utf16(new_text, i)) << i;
      ASSERT_EQ(l.line_column_to_byte(lc->first, lc->second), i) << i;
    }
  }
}

}  // namespace lines_test
}  // namespace runel
