// The regular expressions: compiling and its errors, the Unicode classes, matching and match
// iteration, equality and hashing.
#include "runel/library/text/regex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runel/utils/hash.h"
#include "text/regex_syntax.h"

namespace runel {
namespace regex_test {

Regex compiled(std::string_view pattern) {
  // A failure is reported with EXPECT because the fatal ASSERT forms need a function that returns
  // void. The pattern and the error text go into the message, since one helper serves many cases.
  MessageResult<Regex> regex = Regex::compile(pattern);
  EXPECT_TRUE(regex.is_ok()) << pattern << "\n" << (regex.is_err() ? regex.error().str() : "");
  return regex.release_value();
}

std::string compile_error(std::string_view pattern) {
  MessageResult<Regex> regex = Regex::compile(pattern);
  // Expected errors never read "compiled", so a pattern that is wrongly accepted shows up as a
  // plain text mismatch.
  if (regex.is_ok()) return "compiled";
  return regex.error().str();
}

// The matches as "start-end" pairs, joined by spaces.
std::string all_matches(const Regex& regex, std::string_view text) {
  // The offsets count bytes, not characters: in "é" the second empty match sits at 2. A text
  // without matches gives an empty string.
  std::string out;
  Regex::Matches matches = regex.matches(text);
  while (std::optional<RegexMatch> m = matches.next()) {
    if (!out.empty()) out += ' ';
    out += std::to_string(m->start()) + "-" + std::to_string(m->end());
  }
  return out;
}

std::string first_match(const Regex& regex, std::string_view text) {
  std::optional<RegexMatch> m = regex.find_at(text, 0);
  // An empty match returns "", so it can be told from no match at all.
  if (!m) return "none";
  return std::string(text.substr(m->start(), m->end() - m->start()));
}

TEST(Regex, SyntaxErrorsNameTheProblemAndMarkItInThePattern) {
  struct Case {
    const char* pattern;
    const char* marker;  // the line under the pattern
    const char* message;
  };
  // Markers count characters, not bytes: "\é" gets two carets although it takes three bytes. With
  // an unclosed group the marker is at the opening parenthesis, so "ab(c(d)" is marked at column
  // 2, the inner group being closed. In "[]" the bracket right after the opening one is a literal,
  // which leaves the class open. Nested counts multiply, so the triple {100} already fails at the
  // second one, in columns 9 to 13, with 10000.
  Case cases[] = {
      {"(abc", "^", "missing )"},
      {"ab(c(d)", "  ^", "missing )"},
      {"abc)", "   ^", "unexpected )"},
      {"a**", " ^^", "bad repetition operator"},
      {"a{2}*", " ^^^^", "bad repetition operator"},
      {"*a", "^", "no argument for repetition operator"},
      {"a|+", "  ^", "no argument for repetition operator"},
      {"(?i)*", "    ^", "no argument for repetition operator"},
      {"a{2,1}", " ^^^^^", "invalid repetition size"},
      {"a{1001}", " ^^^^^^", "invalid repetition size"},
      {"((a{100}){100}){100}", "         ^^^^^", "invalid repetition size"},  // 100 * 100 > 1000
      {"[ab", "^", "missing ]"},
      {"[]", "^", "missing ]"},
      {"[z-a]", " ^^^", "invalid character class range"},
      {"[[:foo:]]", " ^^^^^^^", "invalid character class range"},
      {"[a-\\d]", "   ^^", "invalid escape sequence"},
      {"x\\q", " ^^", "invalid escape sequence"},
      {"\\x{110000}", "^^^^^^^^^", "invalid escape sequence"},
      {"\\xZ1", "^^^^", "invalid escape sequence"},
      {"\\é", "^^", "invalid escape sequence"},
      {"ab\\", "  ^", "trailing \\"},
      {"(?P<>a)", "^^^^^", "invalid named capture group"},
      {"(?P<a-b>x)", "^^^^^^^^", "invalid named capture group"},
      {"(?P<n>a)(?P<n>b)", "            ^", "duplicate capture group name"},
      {"(?i-)", "^^^^^", "invalid flag group: no flag after `-`"},
      // What RE2 lacks or would read differently.
      {"a(?=b)", " ^^^", "look-around is not supported"},
      {"(?<!b)a", "^^^^", "look-around is not supported"},
      {"(a)\\1", "   ^^", "backreferences are not supported"},
      {"(?P<n>a)(?P=n)", "        ^^^^", "backreferences are not supported"},
      {"(?<n>a)", "^^^", "named groups are written (?P<name>...)"},
      {"(?>a)", "^^^", "atomic groups are not supported"},
      {"(?x)a b", "  ^", "unrecognized flag: the flags are i, m, s and U"},
      {"[a&&b]", "  ^^", "class set operations (&&, --, ~~) are not supported; escape the characters to match them"},
      {"[a-z--x]", "    ^^", "class set operations (&&, --, ~~) are not supported; escape the characters to match them"},
      {"[a[bc]]", "  ^", "nested classes are not supported; write \\[ to match ["},
      {"\\bword\\b", "^^", "word boundaries (\\b, \\B) are not supported"},
      {"a\\Cb", " ^^", "matching single bytes (\\C) is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The pattern and the marker are both indented by four spaces, so a column in the marker is
    // the same column in the pattern.
    std::string expected =
        std::string("regex parse error:\n    ") + c.pattern + "\n    " + c.marker + "\nerror: " + c.message;
    EXPECT_EQ(compile_error(c.pattern), expected);
  }
}

TEST(Regex, EngineErrorsAreMarkedWhereTheUserWroteThem) {
  // RE2 finds the unknown class name in the rewritten pattern, after the expansion of \d; the
  // marker still lands under the user's text.
  EXPECT_EQ(compile_error("\\d\\p{Foo}"),
            "regex parse error:\n"
            "    \\d\\p{Foo}\n"
            "      ^^^^^^^\n"
            "error: invalid character class range");
  // A count of 1000 is still within the repetition limit, unlike the 1001 above, so this passes
  // the syntax check. It fails only once the large letter class is repeated that often. The error
  // concerns the whole pattern and therefore has no marker.
  EXPECT_EQ(compile_error("\\pL{1000}"), "pattern too large: the compiled regex exceeds the size limit of 10 MiB");
}

TEST(Regex, InvalidUtf8IsShownUpToTheFault) {
  // The bad byte is shown as the replacement character U+FFFD, which takes one column, so the
  // caret stands under it at column 1.
  EXPECT_EQ(compile_error("a\xFF"), "regex parse error:\n    a\uFFFD\n     ^\nerror: invalid UTF-8");
}

TEST(Regex, ErrorsInMultiLinePatternsNumberTheLines) {
  // The seven spaces in the marker line make up for the indent and "2: ". The tab is copied from
  // the pattern rather than turned into spaces, so the caret lines up under the parenthesis
  // whatever the tab width; the space after it stands for the "c".
  EXPECT_EQ(compile_error("ab\n\tc)"),
            "regex parse error:\n"
            "    1: ab\n"
            "    2: \tc)\n"
            "       \t ^\n"
            "error: unexpected )");
}

TEST(Regex, GroupsAndRepetitionsNestAtMost250Deep) {
  // Puts the given number of parentheses on each side of the inner text, so the length is twice
  // the groups plus the inner text.
  auto nested = [](size_t groups, std::string_view inner) {
    return std::string(groups, '(') + std::string(inner) + std::string(groups, ')');
  };
  const char* nest_error = "error: nesting limit exceeded: groups and repetitions nest at most 250 deep";
  // These three reach the limit exactly. A repetition counts as one level whether it sits inside
  // the groups or around them, so it takes the place of one group: 249 + 1 = 250.
  EXPECT_TRUE(Regex::compile(nested(250, "a")).is_ok());
  EXPECT_TRUE(Regex::compile(nested(249, "a*")).is_ok());
  EXPECT_TRUE(Regex::compile(nested(249, "a") + "+").is_ok());

  struct Case {
    std::string pattern;
    // Zero-based, counted in characters from the start of the pattern.
    size_t marker_column;
  };
  // The columns follow from the lengths. With 251 groups the opening parentheses fill columns 0 to
  // 250, so the last is at 250. In the second case 250 parentheses and the "a" come before the
  // star, giving 251. In the third the star follows 250 + 1 + 250 characters, giving 501. In the
  // fourth it follows 1 + 249 + 1 + 249, giving 500.
  Case cases[] = {
      {nested(251, "a"), 250},         // the 251st group
      {nested(250, "a*"), 251},        // the repetition inside the innermost group
      {nested(250, "a") + "*", 501},   // a repetition around all of it
      {"(" + nested(249, "a") + "*)", 500},
      {nested(100000, "a"), 250},      // stops reading long before the stack would run out
  };
  for (const Case& c : cases) {
    // The size identifies the case; the longest pattern has 200001 characters and would swamp the
    // output. The error text is cut to 600 below for the same reason.
    SCOPED_TRACE(c.pattern.size());
    std::string error = compile_error(c.pattern);
    EXPECT_TRUE(error.ends_with(nest_error)) << error;
    // The newlines on both sides pin the whole line, so a caret in another column or a wider
    // marker does not match.
    std::string marker = "\n    " + std::string(c.marker_column, ' ') + "^\n";
    EXPECT_NE(error.find(marker), std::string::npos) << error.substr(0, 600);
  }
}

TEST(Regex, ShorthandClassesAreUnicodeAware) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* found;  // the first match, or "none"
  };
  // Several cases rest on what a class leaves out. "[^\W_]" is a double negative: word characters
  // except the underscore. "[^\S]" is plain white space. In "[\d-z]" the set holds digits, the
  // hyphen and "z" but no other letter, so "a-z٣b" gives "-z٣". After a quoted run, an operator
  // applies to the last quoted character alone, so the "+" repeats just the "[".
  Case cases[] = {
      {"\\d+", "x٠١٢٣٤٥٦٧٨٩y", "٠١٢٣٤٥٦٧٨٩"},  // Arabic-Indic digits U+0660..U+0669
      {"\\d", "x७", "७"},                      // Devanagari
      {"\\D+", "ab٣", "ab"},
      {"\\w+", "¿Qué tal, Ünal?", "Qué"},
      {"\\w+", "--Ωμέγα--", "Ωμέγα"},
      {"\\w+", "«日本語»", "日本語"},
      {"\\w+", "e\u0301_1", "e\u0301_1"},  // a combining mark and connector punctuation
      {"\\W+", "éa, b", ", "},
      {"\\s+", "a\u00A0\u3000\u2028b", "\u00A0\u3000\u2028"},
      {"\\S+", "\u2003über\u2003", "über"},
      // Inside classes, also negated and next to other items.
      {"[\\d]+", "a٣٤", "٣٤"},
      {"[^\\d\\s]+", "٣ ab ٤", "ab"},
      {"[\\W]+", "éa, b", ", "},
      {"[^\\W_]+", "__ñx__", "ñx"},
      {"[\\S]+", " ü ", "ü"},
      {"[^\\S]+", "ü \u00A0ü", " \u00A0"},
      // `-` after a set is a plain character, not the start of a range.
      {"[\\d-z]+", "a-z٣b", "-z٣"},
      {"[\\s-]+", "a - b", " - "},
      {"(?i)\\w+", "ÉTÉ!", "ÉTÉ"},
      // \Q...\E quotes, also what looks like a group or a class.
      {"\\Q(a[\\E+", "(a[[[", "(a[[["},
      {"a{,2}", "a{,2}", "a{,2}"},  // a `{` that opens no repetition is a literal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(first_match(compiled(c.pattern), c.text), c.found);
  }
}

TEST(Regex, FrontEndKnowsTheTopLevelKind) {
  using regex_syntax::NodeKind;
  struct Case {
    const char* pattern;
    NodeKind kind;
  };
  // The kind is that of the outermost node. A leading flag such as (?i) leaves no node of its own,
  // so "(?i)a" is still a literal. Parentheses do count, so "(a|b)" is a group and not an
  // alternation, while "(ab)*" is a repetition around a group. Quoting two characters gives a
  // concatenation, and an empty branch still makes an alternation.
  Case cases[] = {
      {"", NodeKind::Empty},          {"a", NodeKind::Literal},        {"\\.", NodeKind::Literal},
      {"\\Qab\\E", NodeKind::Concat},  {"[ab]", NodeKind::Class},       {"\\w", NodeKind::Class},
      {".", NodeKind::Dot},           {"^", NodeKind::Assertion},      {"(a|b)", NodeKind::Group},
      {"(?i)a", NodeKind::Literal},   {"a+", NodeKind::Repetition},    {"(ab)*", NodeKind::Repetition},
      {"ab", NodeKind::Concat},       {"a|b", NodeKind::Alternation},  {"a|", NodeKind::Alternation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto prepared = regex_syntax::prepare(c.pattern);
    ASSERT_TRUE(prepared.is_ok());
    EXPECT_EQ(prepared.value().top, c.kind);
  }
}

TEST(Regex, MatchIterationSkipsEmptyMatchesAtThePreviousEnd) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* matches;
  };
  // After an empty match the search has to move on by itself, or it would find the same place for
  // ever. With "a|" on "aba", 0-1 is found first; the empty match at 1 touches its end and is
  // skipped; then comes 2-3, and the empty match at 3 is skipped likewise. In "aéb" the step from
  // 1 goes to 3 because "é" takes two bytes.
  Case cases[] = {
      // The empty match at 4 touches the match 1-4 and is skipped.
      {"a*", "baaa", "0-0 1-4"},
      {"a*", "", "0-0"},
      {"a*", "bb", "0-0 1-1 2-2"},
      {"", "ab", "0-0 1-1 2-2"},
      {"", "é", "0-0 2-2"},  // moves on by a whole code point
      {"a|", "aba", "0-1 2-3"},
      {"x*", "aéb", "0-0 1-1 3-3 4-4"},
      {"\\d+", "a1b22c333", "1-2 3-5 6-9"},
      {"^a", "aaa", "0-1"},  // `^` holds only at the start of the text, not where a search resumes
      {"(?m)^a", "a\na", "0-1 2-3"},
      {"a$", "aa", "1-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
    EXPECT_EQ(all_matches(compiled(c.pattern), c.text), c.matches);
  }
}

TEST(Regex, FindAtStartsAtTheOffsetButSeesTheWholeText) {
  // The "^a" branch tells a search that resumes inside the text from one on a shortened copy: a
  // copy of "aa" from offset 1 would match at its start.
  Regex regex = compiled("^a|b");
  // The position returned counts from the start of the text, not from the offset.
  EXPECT_EQ(regex.find_at("ab", 1)->start(), 1u);
  EXPECT_FALSE(regex.find_at("aa", 1).has_value());
  // An offset past the end gives no match instead of an error, whereas an offset equal to the
  // length is still a valid place, as the empty pattern shows next.
  EXPECT_FALSE(regex.find_at("ab", 3).has_value());
  EXPECT_TRUE(compiled("").find_at("ab", 2).has_value());
}

TEST(Regex, GroupsThatTookNoPartAreNone) {
  Regex either = compiled("(a)|b");
  // The whole match counts as group 0, so one pair of parentheses makes two.
  EXPECT_EQ(either.group_count(), 2u);
  std::optional<RegexMatch> m = either.find_at("b", 0);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->whole(), (MatchRange{0, 1}));
  ASSERT_EQ(m->groups.size(), 2u);
  EXPECT_FALSE(m->groups[1].has_value());

  // An empty group that took part is present, also in an empty text.
  for (std::string_view text : {std::string_view("b"), std::string_view()}) {
    // A default string_view has a null data pointer, and RE2 also reports a group that took no
    // part as a piece with null data. The empty text is where the two could be confused, and the
    // group must still come out as present.
    std::optional<RegexMatch> empty = compiled("(a*)b?").find_at(text, 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->groups[1], (MatchRange{0, 0}));
  }

  // The match cannot start at "x", since a letter and not a digit follows the space. "née" covers
  // bytes 2 to 6 because "é" takes two. A named group is numbered like the others.
  std::optional<RegexMatch> named = compiled("(?P<word>\\w+) (\\d)").find_at("x née 7", 0);
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->groups[1], (MatchRange{2, 6}));
  EXPECT_EQ(named->groups[2], (MatchRange{7, 8}));
}

TEST(Regex, EmptyPatternMatchesEverywhere) {
  Regex empty = compiled("");
  EXPECT_TRUE(empty.is_match(""));
  EXPECT_TRUE(empty.is_match("abc"));
  EXPECT_EQ(empty.find_at("abc", 0)->whole(), (MatchRange{0, 0}));
  EXPECT_EQ(empty.group_count(), 1u);
}

TEST(Regex, PathologicalPatternsRunInLinearTime) {
  std::string text(100000, 'a');
  // The text has no "b", so a backtracking matcher would try every way to split the run of "a"
  // between the two stars. No time is asserted; the test simply would not finish in reasonable
  // time.
  Regex regex = compiled("(a*)*b");
  EXPECT_FALSE(regex.is_match(text));
  EXPECT_FALSE(regex.find_at(text, 0).has_value());
  EXPECT_EQ(all_matches(regex, text), "");
}

TEST(Regex, ConcurrentSearchesShareOneExpression) {
  Regex regex = compiled("(\\w+)@(\\w+)");
  std::string text;
  for (int i = 0; i < 200; i++) text += "user" + std::to_string(i) + "@host ";
  // Sized before any thread starts and never resized, so each thread can write to its own slot
  // without a lock.
  std::vector<size_t> counts(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < counts.size(); t++) {
    // The index is captured by value because the loop changes it while the threads are running.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; round++) {
        Regex copy = regex;  // copies share the compiled expression
        Regex::Matches matches = copy.matches(text);
        while (std::optional<RegexMatch> m = matches.next()) {
          if (m->groups[2].has_value()) counts[t]++;
        }
      }
    });
  }
  // The counts may be read only after every thread has been joined. Each then holds 200 addresses
  // times 20 rounds, or 4000.
  for (std::thread& thread : threads) thread.join();
  for (size_t count : counts) EXPECT_EQ(count, 200u * 20u);
}

TEST(Regex, EqualityAndHashFollowThePatternText) {
  EXPECT_EQ(compiled("a+"), compiled("a+"));
  EXPECT_NE(compiled("a+"), compiled("aa*"));  // the same texts match, but the patterns differ
  auto hash_of = [](const Regex& regex) {
    StableHasher h;
    regex.hash(h);
    return h.finish128();
  };
  // Both sides are compiled separately, so the equal hash cannot come from a shared expression.
  EXPECT_EQ(hash_of(compiled("a+")), hash_of(compiled("a+")));
  EXPECT_NE(hash_of(compiled("a+")), hash_of(compiled("aa*")));
}

}  // namespace regex_test
}  // namespace runel
