/*
 * Tests a TOML parser from the outside, by handing it short texts and checking either the document
 * it builds or the error it reports. Valid inputs are parsed, printed back as a one-line inline
 * table and compared with an expected string, so one comparison covers both the parsing and the
 * printing. Invalid inputs are checked on the exact message and on where the error range begins.
 * Two further tests look at what the printed form cannot show: entry order and source ranges, and
 * the nesting limit on very large inputs.
 */
#include "runel/syntax/toml.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace runel {
namespace toml_test {

// Sizes the buffer once up front, because the nesting test builds strings of up to several hundred
// thousand bytes. A count of 0 gives an empty string.
std::string repeat(std::string_view piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; i++) out += piece;
  return out;
}

// Turns both outcomes into text. A parse error becomes "error: " plus its message, so an input
// that unexpectedly fails shows its reason in the comparison, and the document is only
// dereferenced once parsing is known to have succeeded.
std::string read(std::string_view text) {
  auto doc = TomlDocument::parse(text);
  if (doc.is_err()) return "error: " + doc.error().message.str();
  return doc->fmt_inline(doc->root()).str();
}

struct Case {
  std::string_view text;
  std::string_view expected;
};

// Uses EXPECT, so one bad row does not hide the rows after it. The trace names the input, since
// the failing line is the same for each row.
void expect_reads(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.text), c.expected);
  }
}

// Expected values also fix the printer's choice of quotes. Single quotes are used while the text
// can stand unescaped, even with backslashes or double quotes in it; a single quote, tab or
// newline in the value forces double quotes and escapes. In the last literal case, five quotes
// follow `x`: two are content and three close the string.
TEST(Toml, ReadsStrings) {
  expect_reads({
      {R"(a = "tab\there \"q\" \\ \u00e9 \U0001F600 \b\f\r\n")", R"({ a = "tab\there \"q\" \\ é 😀 \b\f\r\n" })"},
      {"a = 'C:\\no\\escapes'", "{ a = 'C:\\no\\escapes' }"},
      {"a = \"\"", "{ a = '' }"},
      // A newline right after the opening quotes is dropped; CRLF reads as LF.
      {"a = \"\"\"\nline one\r\nline two\"\"\"", R"({ a = "line one\nline two" })"},
      // A backslash at the end of a line swallows the blanks and newlines that follow.
      {"a = \"\"\"one \\  \n\n   two\"\"\"", "{ a = 'one two' }"},
      // Up to two quotes may stand right before the closing three.
      {"a = \"\"\"say \"hi\"\"\"\"\"", R"({ a = 'say "hi""' })"},
      {"a = '''\nraw \\n 'x'''''", R"({ a = "raw \\n 'x''" })"},
      {"a = \"\ttab\"", R"({ a = "\ttab" })"},
  });
}

// Output is normalised: underscores and plus signs go, prefixed integers become decimal (0o755
// prints as 493), and a lowercase `t` or a space between date and time becomes `T`. Fractions of a
// second are cut after nine digits, second 60 is accepted, and `Z` stays distinct from `+00:00`. A
// float too small to represent, 1e-400, reads as 0.0, whereas 1e400 is an error in the table of
// faults.
TEST(Toml, ReadsNumbersBooleansAndDates) {
  expect_reads({
      {"a = [+99, 0, -0, 1_000, -17, 9223372036854775807, -9223372036854775808]",
       "{ a = [ 99, 0, 0, 1000, -17, 9223372036854775807, -9223372036854775808 ] }"},
      {"a = [0xDEAD_beef, 0o755, 0b1101, 0x00]", "{ a = [ 3735928559, 493, 13, 0 ] }"},
      {"a = [1.5, -0.01, 5e+22, 1E06, -2e-2, 6.626e-34, 9_224_617.445_991, 0e0]",
       "{ a = [ 1.5, -0.01, 5e+22, 1e+06, -0.02, 6.626e-34, 9224617.445991, 0.0 ] }"},
      {"a = [inf, +inf, -inf, nan, -nan, 1e-400]", "{ a = [ inf, inf, -inf, nan, nan, 0.0 ] }"},
      {"a = [true, false]", "{ a = [ true, false ] }"},
      {"a = [1979-05-27T07:32:00Z, 1979-05-27 00:32:00.999999-07:00, 1979-05-27t07:32:00z, 2000-02-29]",
       "{ a = [ 1979-05-27T07:32:00Z, 1979-05-27T00:32:00.999999-07:00, 1979-05-27T07:32:00Z, 2000-02-29 ] }"},
      {"a = [1979-05-27T07:32:00, 07:32:00.1234567891, 23:59:60, 1979-05-27T00:00:00+00:00]",
       "{ a = [ 1979-05-27T07:32:00, 07:32:00.123456789, 23:59:60, 1979-05-27T00:00:00+00:00 ] }"},
  });
}

// Keys are printed in sorted order, not document order: `"quoted key"`, `""`, `1234` come out as
// `""`, `1234`, `"quoted key"`. A header below an array of tables applies to its latest element,
// so `[x.sub]` lands in the first `x` and both `[[x.list]]` in the second. The byte order mark is
// a separate literal because the `a` after it would otherwise be read as another hex digit of the
// escape.
TEST(Toml, ReadsTablesArraysAndKeys) {
  expect_reads({
      {"", "{}"},
      {"# only a comment\n\n", "{}"},
      {"a = [ 1,\n  'two', # mixed types and comments\n  [3], {x = 4},\n]", "{ a = [ 1, 'two', [ 3 ], { x = 4 } ] }"},
      {"a = []", "{ a = [] }"},
      {"p = { x = 1, y.z = 2 }", "{ p = { x = 1, y = { z = 2 } } }"},
      {"\"quoted key\" = 1\n\"\" . b = 3\n1234 = 4", R"({ "" = { b = 3 }, 1234 = 4, "quoted key" = 1 })"},
      {"3.14 = 'pi'", "{ 3 = { 14 = 'pi' } }"},
      {"a . b . c = 1\na.d = 2", "{ a = { b = { c = 1 }, d = 2 } }"},
      {"[a.b.c]\nx = 1\n[a]\ny = 2", "{ a = { b = { c = { x = 1 } }, y = 2 } }"},
      {"[ a . 'b' ]\n[a.\"c\"]", "{ a = { b = {}, c = {} } }"},
      {"[fruit]\napple.color = 'red'\n[fruit.apple.texture]\nsmooth = true",
       "{ fruit = { apple = { color = 'red', texture = { smooth = true } } } }"},
      {"[[x]]\na = 1\n[x.sub]\nb = 2\n[[x]]\n[[x.list]]\n[[x.list]]\nc = 3",
       "{ x = [ { a = 1, sub = { b = 2 } }, { list = [ {}, { c = 3 } ] } ] }"},
      {"a = 1 # trailing comment\r\nb = 2\r\n", "{ a = 1, b = 2 }"},
      {"\xEF\xBB\xBF" "a = 1", "{ a = 1 }"},
  });
}

// Reads the entries directly, since the printed form sorts keys and carries no ranges.
TEST(Toml, KeepsDocumentOrderAndRanges) {
  std::string_view text = "z = 1\n[t.inner]\nb = 'x'\n[t]\na = [1, 2]\n";
  auto doc = TomlDocument::parse(text);
  ASSERT_TRUE(doc.is_ok()) << doc.error().message.view();
  const TomlNode& root = doc->node(doc->root());
  // ASSERT stops the test here, as the indexing below needs both entries to exist.
  ASSERT_EQ(root.entries.size(), 2u);
  EXPECT_EQ(root.entries[0].key, "z");
  EXPECT_EQ(root.entries[1].key, "t");
  // The table was first named inside the header of its child.
  EXPECT_EQ(text.substr(root.entries[1].key_range.start, 1), "t");
  const TomlNode& t = doc->node(root.entries[1].value);
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(t.entries[0].key, "inner");
  EXPECT_EQ(t.entries[1].key, "a");
  const TomlNode& a = doc->node(t.entries[1].value);
  // Ranges are half-open byte offsets into the source: the array spans 32 to 38, brackets
  // included.
  EXPECT_EQ(text.substr(a.range.start, a.range.end - a.range.start), "[1, 2]");
  const TomlNode& b = doc->node(doc->node(t.entries[0].value).entries[0].value);
  EXPECT_EQ(text.substr(b.range.start, b.range.end - b.range.start), "'x'");
  EXPECT_EQ(doc->find(root.entries[1].value, "a"), t.entries[1].value);
  // The node searched here is the array `[1, 2]`, which has no keys, so the lookup must come back
  // empty rather than fail.
  EXPECT_FALSE(doc->find(t.entries[1].value, "a"));
}

struct Fault {
  std::string_view text;
  std::string_view message;
  std::string_view at;  // the text where the error's range starts
};

// Rows come in near pairs that mark a boundary. `[a.b]` followed by `[a]` is accepted, because the
// first header only implied `a`; it is the second `[a]` that is refused.
TEST(Toml, RefusesInvalidDocumentsWithAPosition) {
  const Fault faults[] = {
      {"a = \"x\x01\"", "control characters must be escaped in a string", "\x01"},
      {"a = 'x\x7f'", "control characters are not allowed in a literal string", "\x7f"},
      {"# \x02\n", "control characters are not allowed in a comment", "\x02"},
      {"a = 1\r", "a carriage return must be followed by a line feed", "\r"},
      {"a = \"x\xff\"", "invalid UTF-8", "\xff"},
      {"a = 1\na = 2", "duplicate key `a`", "a = 2"},
      {"a.b = 1\na = 2", "duplicate key `a`", "a = 2"},
      {"t = { x = 1, x = 2 }", "duplicate key `x`", "x = 2"},
      {"[a]\n[a]", "table `a` is defined twice", "a]"},
      {"[a.b]\n[a]\n[a]", "table `a` is defined twice", "a]"},
      {"a = {}\n[a]", "table `a` is defined twice", "a]"},
      {"a.b = 1\n[a]", "table `a` is defined twice", "a]"},
      {"[fruit]\napple.color = 'red'\n[fruit.apple]", "table `apple` is defined twice", "apple]"},
      {"[a]\nb = 1\n[a.b]", "table `b` is defined twice", "b]"},
      {"a = { b = 1 }\na.c = 2", "cannot extend `a`, which was written inline", "a.c"},
      {"a = { b = 1 }\n[a.c]", "cannot extend `a`, which was written inline", "a.c"},
      {"a = { b = { c = 1 }, b.d = 2 }", "cannot extend `b`, which was written inline", "b.d"},
      {"a = [1]\n[[a]]", "`a` is not an array of tables", "a]]"},
      {"a = [{ b = 1 }]\n[a.c]", "cannot extend `a`, which was written inline", "a.c"},
      {"[[a]]\n[a]", "table `a` is defined twice", "a]"},
      {"[a]\n[[a]]", "`a` is not an array of tables", "a]]"},
      {"a = 1\n[a.b]", "key `a` does not hold a table", "a.b"},
      {"a = 1\na.b = 2", "key `a` does not hold a table", "a.b"},
      {"[a.b.c]\n[a]\nb.c.d = 1", "cannot extend table `c` with dotted keys here", "c.d"},
      {"a = \"\\x41\"", "invalid escape sequence", "\\x"},
      {"a = \"\\ \"", "invalid escape sequence", "\\ "},
      {"a = \"\\u00g0\"", "a unicode escape needs 4 hexadecimal digits", "\\u"},
      {"a = \"\\uD800\"", "escape names no unicode scalar value", "\\u"},
      {"a = \"\\U00110000\"", "escape names no unicode scalar value", "\\U"},
      {"a = \"open", "unclosed string", "\"open"},
      {"a = \"\"\"open", "unclosed string", "\"\"\"open"},
      {"a = 'line\nbreak'", "unclosed string", "'line"},
      {"a = 1979-13-01", "date is out of range", "1979"},
      {"a = 1979-02-29", "date is out of range", "1979"},
      {"a = 1979-04-31T00:00:00", "date is out of range", "1979"},
      {"a = 24:00:00", "time is out of range", "24"},
      {"a = 12:60:00", "time is out of range", "12"},
      {"a = 1979-05-27T07:32:00+24:00", "offset is out of range", "1979"},
      {"a = 1979-05-27T07:32", "invalid time", "1979"},
      {"a = 07:32:00Z", "a time without a date cannot have an offset", "07"},
      {"a = 1979-05-27T07:32:00.", "invalid time", "1979"},
      {"a = 9223372036854775808", "integer is out of range", "9223"},
      {"a = -9223372036854775809", "integer is out of range", "-9223"},
      {"a = 0x8000000000000000", "integer is out of range", "0x"},
      {"a = 1e400", "float is out of range", "1e"},
      {"a = 012", "leading zeros are not allowed", "012"},
      {"a = 1__0", "invalid number", "1__0"},
      {"a = _1", "invalid value", "_1"},
      {"a = 1_", "invalid number", "1_"},
      {"a = 1.", "invalid number", "1."},
      {"a = .5", "invalid value", ".5"},
      {"a = 1e", "invalid number", "1e"},
      {"a = -0x1", "a prefixed integer cannot have a sign", "-0x1"},
      {"a = 0b102", "invalid integer", "0b102"},
      {"a = +nan1", "invalid value", "+nan1"},
      {"a = truex", "invalid value", "truex"},
      {"a = ", "expected a value", ""},
      {"a", "expected `=` after a key", ""},
      {"= 1", "expected a key", "= 1"},
      {"a = 1 b = 2", "expected a newline after a value", "b = 2"},
      {"[a] x = 1", "expected a newline after a table header", "x = 1"},
      {"[a", "expected `]` after a table name", ""},
      {"[[a]", "expected `]]` after an array of tables' name", "]"},
      {"[[a] ]", "expected `]]` after an array of tables' name", "] ]"},
      {"a = [1 2]", "expected `,` or `]` in an array", "2]"},
      {"a = [1, 2", "unclosed array", "[1"},
      {"a = { b = 1,\n c = 2 }", "an inline table must close on its own line", "\n c"},
      {"a = { b = 1, }", "an inline table cannot end with a comma", "}"},
      {"a = { b = 1 c = 2 }", "expected `,` or `}` in an inline table", "c = 2"},
      {"\"\"\"key\"\"\" = 1", "multi-line strings cannot be keys", "\"\"\"key"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.text);
    auto doc = TomlDocument::parse(f.text);
    // Ends the whole test if an input parses, because there is then no error to read below.
    ASSERT_TRUE(doc.is_err());
    EXPECT_EQ(doc.error().message, f.message);
    const TomlRange& range = doc.error().range;
    EXPECT_LE(range.start, range.end);
    EXPECT_LE(range.end, f.text.size());
    // Compares only as many bytes as `at` holds. An empty `at`, used where the input stops too
    // early, matches at any valid start, so those rows rest on the message and the bounds above.
    EXPECT_EQ(f.text.substr(range.start, f.at.size()), f.at);
  }
}

TEST(Toml, LimitsNestingWithoutRecursingDeeply) {
  const std::string too_deep = "document is nested more than 512 levels deep";
  // A parser that used a stack frame per level could run out of stack on these. The inputs reach
  // the limit through arrays, inline tables, dotted keys and headers; the last one first steps
  // into an existing array of tables. The unclosed brackets must report the depth, not an unclosed
  // array.
  const std::string deep[] = {
      "a = " + repeat("[", 100000) + repeat("]", 100000),
      "a = " + repeat("[", 100000),
      "a = " + repeat("{ b = ", 100000) + "1" + repeat("}", 100000),
      repeat("a.", 200000) + "a = 1\n",
      "[" + repeat("a.", 200000) + "a]\n",
      "[[a]]\n[" + repeat("a.", 600) + "a]\n",
  };
  for (const std::string& text : deep) {
    // Only the first 20 characters are traced, to keep a failure message readable.
    SCOPED_TRACE(text.substr(0, 20));
    auto doc = TomlDocument::parse(text);
    ASSERT_TRUE(doc.is_err());
    EXPECT_EQ(doc.error().message, too_deep);
  }
  // The limit itself is fine: 512 arrays, one inside the other.
  auto at_limit = TomlDocument::parse("a = " + repeat("[", 512) + repeat("]", 512));
  ASSERT_TRUE(at_limit.is_ok()) << at_limit.error().message.view();
  // One level more is refused, which pins the limit exactly; the root table holding `a` does not
  // use up a level.
  EXPECT_TRUE(TomlDocument::parse("a = " + repeat("[", 513) + repeat("]", 513)).is_err());
}

}  // namespace toml_test
}  // namespace runel
