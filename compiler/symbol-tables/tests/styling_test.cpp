// The letter styles: the choice of a style for a character, its styled form checked against the
// Unicode names of the mathematical alphabets, and both over every code point.
#include "runel/symbol_tables/styling.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

namespace runel::symbol_tables {
namespace styling_test {

// Runs both steps in sequence: select picks a style for the character, then to_style yields its
// styled form one code point at a time until next() returns nullopt. The result can be longer than
// one code point, since script letters carry a variation selector after the letter.
std::u32string styled(char32_t c, std::optional<LetterFamily> family, bool bold, std::optional<bool> italic) {
  ToStyle out = to_style(c, MathStyle::select(c, family, bold, italic));
  std::u32string text;
  while (std::optional<char32_t> next = out.next()) text += *next;
  return text;
}

TEST(LetterStyles, SelectAndMap) {
  // Both names are the same nullopt; they only show which argument of a row is left open, kNone
  // the family and kAuto the italic choice.
  constexpr auto kAuto = std::nullopt;
  constexpr auto kNone = std::nullopt;
  struct Case {
    char32_t c;
    std::optional<LetterFamily> family;
    bool bold;
    std::optional<bool> italic;
    std::u32string expected;
  };
  // Rows come in groups that differ in one argument, so a changed default shows up. With italic
  // left open, x turns italic but capital Alpha stays upright until italic is true. Where a style
  // has no form for a character the row expects a fallback: bold double-struck R is still U+211D,
  // Fraktur alpha is the italic U+1D6FC, and a script 3 is a plain 3 with no selector.
  const Case cases[] = {
      {U'a', kNone, false, kAuto, U"\U0001D44E"},
      {U'x', kNone, false, kAuto, U"\U0001D465"},
      {U'h', kNone, false, kAuto, U"\u210E"},
      {U'x', kNone, false, false, U"x"},
      {U'x', LetterFamily::Serif, true, kAuto, U"\U0001D499"},
      {U'\u0391', kNone, false, kAuto, U"\u0391"},
      {U'\u0391', kNone, false, true, U"\U0001D6E2"},
      {U'2', kNone, false, true, U"2"},
      {U'2', kNone, true, kAuto, U"\U0001D7D0"},
      {U'\u2202', kNone, false, kAuto, U"\U0001D715"},
      {U'\u2207', kNone, false, kAuto, U"\u2207"},
      {U'x', LetterFamily::SansSerif, false, kAuto, U"\U0001D639"},
      {U'\u03B1', LetterFamily::SansSerif, false, kAuto, U"\U0001D7AA"},
      {U'\u0391', LetterFamily::SansSerif, false, false, U"\U0001D756"},
      {U'R', LetterFamily::DoubleStruck, false, kAuto, U"\u211D"},
      {U'R', LetterFamily::DoubleStruck, true, kAuto, U"\u211D"},
      {U'd', LetterFamily::DoubleStruck, false, kAuto, U"\U0001D555"},
      {U'd', LetterFamily::DoubleStruck, false, true, U"\u2146"},
      {U'\u2211', LetterFamily::DoubleStruck, false, kAuto, U"\u2140"},
      {U'L', LetterFamily::Chancery, false, kAuto, U"\u2112\uFE00"},
      {U'L', LetterFamily::Roundhand, false, kAuto, U"\u2112\uFE01"},
      {U'A', LetterFamily::Roundhand, true, kAuto, U"\U0001D4D0\uFE01"},
      {U'3', LetterFamily::Chancery, false, kAuto, U"3"},
      {U'3', LetterFamily::Roundhand, false, kAuto, U"3"},
      {U'\u03B1', LetterFamily::Fraktur, false, kAuto, U"\U0001D6FC"},
      {U'z', LetterFamily::Monospace, true, true, U"\U0001D6A3"},
      {U'\u05D0', kNone, false, kAuto, U"\u2135"},
      {U'\u05D0', kNone, false, false, U"\u05D0"},
      {U'\u05D4', kNone, false, true, U"\u05D4"},
      {U'\u0131', kNone, false, kAuto, U"\U0001D6A4"},
      {U'\u0131', kNone, true, kAuto, U"\U0001D6A4"},
      {U'\u03DC', kNone, true, kAuto, U"\U0001D7CA"},
      {U'\u03DC', kNone, false, true, U"\u03DC"},
      {U'+', kNone, true, true, U"+"},
  };
  for (const Case& c : cases) {
    // The cast makes the trace print a number: C++20 deletes the narrow stream operator for
    // char32_t.
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(c.c));
    EXPECT_EQ(styled(c.c, c.family, c.bold, c.italic), c.expected);
  }
}

std::string char_name(char32_t c) {
  char buffer[128];
  // ICU calls return at once when handed a failing status, so it has to start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, buffer, sizeof buffer, &status);
  // A name too long for the buffer is a failure and gives an empty string. An unassigned code
  // point also ends up empty, through a length of 0, and the test for holes relies on that.
  if (U_FAILURE(status)) return "";
  return std::string(buffer, static_cast<size_t>(length));
}

void erase(std::string& text, std::string_view part) {
  // Removes the first occurrence only, and leaves the text alone when the part is absent.
  if (size_t at = text.find(part); at != std::string::npos) text.erase(at, part.size());
}

// A character's name as the styled alphabets spell it: "LATIN CAPITAL LETTER A" is "CAPITAL A".
std::string letter_name(char32_t c) {
  std::string name = char_name(c);
  for (std::string_view part : {"LATIN ", "GREEK ", "HEBREW ", "LETTER ", "LUNATE "}) erase(name, part);
  // U+03DC is named GREEK LETTER DIGAMMA, without CAPITAL, while its bold form is MATHEMATICAL
  // BOLD CAPITAL DIGAMMA. The small digamma has SMALL in its name and needs no such case.
  if (name == "DIGAMMA") return "CAPITAL DIGAMMA";
  return name;
}

// One style with the characters it must change. The name test fails for a listed character that
// comes back as itself, so a character belongs here only if the style really maps it.
struct StyleGroups {
  MathStyle style;
  const char* word;  // as the character names write the style
  std::u32string chars;
};

// Both ends are included.
std::u32string range(char32_t first, char32_t last) {
  std::u32string out;
  for (char32_t c = first; c <= last; c++) out += c;
  return out;
}

std::vector<StyleGroups> style_groups() {
  const std::u32string digits = range(U'0', U'9');
  const std::u32string latin = range(U'A', U'Z') + range(U'a', U'z');
  // The capitals are two runs because U+03A2, between Rho and Sigma, is unassigned. The small run
  // includes final sigma, and the nine symbols after it have styled forms of their own.
  const std::u32string greek = range(U'\u0391', U'\u03A1') + range(U'\u03A3', U'\u03A9') + range(U'\u03B1', U'\u03C9') +
                               U"\u03F4\u2207\u2202\u03F5\u03D1\u03F0\u03D5\u03F1\u03D6";
  // The words must keep the order Unicode uses, as in SANS-SERIF BOLD ITALIC, because they are
  // pasted into the expected name. Chancery and Roundhand share the word SCRIPT, so names can't
  // tell them apart; the selector check does. Plain is left out because it changes nothing.
  return {
      {MathStyle::Bold, "BOLD", digits + latin + greek + U"\u03DC\u03DD"},
      {MathStyle::Italic, "ITALIC", latin + greek + U"\u0131\u0237\u0127"},
      {MathStyle::BoldItalic, "BOLD ITALIC", latin + greek},
      {MathStyle::Fraktur, "FRAKTUR", latin},
      {MathStyle::BoldFraktur, "BOLD FRAKTUR", latin},
      {MathStyle::SansSerif, "SANS-SERIF", digits + latin},
      {MathStyle::SansSerifBold, "SANS-SERIF BOLD", digits + latin + greek},
      {MathStyle::SansSerifItalic, "SANS-SERIF ITALIC", latin},
      {MathStyle::SansSerifBoldItalic, "SANS-SERIF BOLD ITALIC", latin + greek},
      {MathStyle::Monospace, "MONOSPACE", digits + latin},
      {MathStyle::DoubleStruck, "DOUBLE-STRUCK", digits + latin + U"\u0393\u03A0\u03B3\u03C0\u2211"},
      {MathStyle::DoubleStruckItalic, "DOUBLE-STRUCK ITALIC", U"Ddeij"},
      {MathStyle::Chancery, "SCRIPT", latin},
      {MathStyle::BoldChancery, "BOLD SCRIPT", latin},
      {MathStyle::Roundhand, "SCRIPT", latin},
      {MathStyle::BoldRoundhand, "BOLD SCRIPT", latin},
      {MathStyle::Hebrew, "", U"\u05D0\u05D1\u05D2\u05D3"},
  };
}

// Every character a style maps is the one whose Unicode name is the style's name applied to the
// character's: in the mathematical block, or as the letterlike symbol where the block has a hole.
TEST(LetterStyles, EveryMappedCharacterHasTheStyledName) {
  for (const StyleGroups& group : style_groups()) {
    for (char32_t c : group.chars) {
      SCOPED_TRACE(testing::Message() << group.word << " U+" << std::hex << static_cast<uint32_t>(c));
      ToStyle out = to_style(c, group.style);
      // Without this, a character the style failed to map would surface only as a confusing name
      // mismatch.
      ASSERT_NE(out[0], c);
      std::string name = char_name(out[0]);
      std::string base = letter_name(c);
      std::string word = group.word;
      // The special names come first. Italic h maps to U+210E, outside the mathematical block, so
      // the last branch would wrongly expect ITALIC SMALL H. Hebrew letters put SYMBOL after the
      // name: U+05D0 becomes ALEF SYMBOL.
      if (group.style == MathStyle::Hebrew) {
        EXPECT_EQ(name, base + " SYMBOL");
      } else if (c == U'h' && group.style == MathStyle::Italic) {
        EXPECT_EQ(name, "PLANCK CONSTANT");
      } else if (c == U'\u0127') {
        EXPECT_EQ(name, "PLANCK CONSTANT OVER TWO PI");
      } else if (out[0] >= U'\U0001D400' && out[0] <= U'\U0001D7FF') {
        // Bold A, for example, is U+1D400, MATHEMATICAL BOLD CAPITAL A.
        EXPECT_EQ(name, "MATHEMATICAL " + word + " " + base);
      } else {
        // Letterlike symbols drop the word MATHEMATICAL, and the Fraktur ones say BLACK-LETTER:
        // Fraktur C is U+212D, BLACK-LETTER CAPITAL C.
        EXPECT_EQ(name, (group.style == MathStyle::Fraktur ? std::string("BLACK-LETTER") : word) + " " + base);
      }
      bool script = group.style == MathStyle::Chancery || group.style == MathStyle::BoldChancery ||
                    group.style == MathStyle::Roundhand || group.style == MathStyle::BoldRoundhand;
      // An assertion rather than an expectation, so that out[1] is read only when a second code
      // point exists.
      ASSERT_EQ(out.size(), script ? 2 : 1);
      if (script) {
        bool chancery = group.style == MathStyle::Chancery || group.style == MathStyle::BoldChancery;
        EXPECT_EQ(out[1], chancery ? U'\uFE00' : U'\uFE01');
      }
    }
  }
}

// A letterlike symbol stands in exactly where the mathematical block leaves its slot unassigned.
TEST(LetterStyles, LetterlikeSymbolsFillTheBlocksHoles) {
  // Twenty-six consecutive slots of the block, beginning at first, matched with the letters that
  // begin at letter.
  struct Run {
    MathStyle style;
    char32_t first;
    char32_t letter;
  };
  const Run runs[] = {
      {MathStyle::Italic, U'\U0001D434', U'A'},      {MathStyle::Italic, U'\U0001D44E', U'a'},
      {MathStyle::Fraktur, U'\U0001D504', U'A'},     {MathStyle::Fraktur, U'\U0001D51E', U'a'},
      {MathStyle::DoubleStruck, U'\U0001D538', U'A'}, {MathStyle::DoubleStruck, U'\U0001D552', U'a'},
      {MathStyle::Chancery, U'\U0001D49C', U'A'},    {MathStyle::Chancery, U'\U0001D4B6', U'a'},
  };
  for (const Run& run : runs) {
    for (char32_t i = 0; i < 26; i++) {
      // Italic small h is i = 7: U+1D44E + 7 is U+1D455, which has no name, so the mapping has to
      // go elsewhere.
      char32_t slot = run.first + i;
      SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(slot));
      bool hole = char_name(slot).empty();
      // Comparing two booleans checks both directions: a letter that avoids an assigned slot
      // fails, and so does one mapped into a hole. Only out[0] is compared, so the script selector
      // doesn't matter.
      EXPECT_EQ(to_style(run.letter + i, run.style)[0] != slot, hole);
    }
  }
}

// Both steps are total: no code point fails or leaves the ranges, and characters outside every
// style's groups come back alone and unchanged.
TEST(LetterStyles, TotalOverEveryCodePoint) {
  // Characters repeat across the groups, which is harmless because the string is only searched for
  // membership.
  std::u32string mapped;
  for (const StyleGroups& group : style_groups()) mapped += group.chars;
  const std::optional<LetterFamily> families[] = {std::nullopt,
                                                  LetterFamily::Serif,
                                                  LetterFamily::Fraktur,
                                                  LetterFamily::SansSerif,
                                                  LetterFamily::Monospace,
                                                  LetterFamily::DoubleStruck,
                                                  LetterFamily::Chancery,
                                                  LetterFamily::Roundhand};
  for (char32_t c = 0; c <= 0x10FFFF; c++) {
    // Surrogates are not characters in their own right, so they are skipped.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    bool in_groups = mapped.find(c) != std::u32string::npos;
    // Walks the kinds by number, which needs Plain to be the lowest and Hebrew the highest; a kind
    // numbered after Hebrew would go untested.
    for (uint8_t kind = MathStyle::Plain; kind <= MathStyle::Hebrew; kind++) {
      // Called for grouped characters too, although their results are not checked here: for them
      // the call merely has to return.
      ToStyle out = to_style(c, MathStyle(static_cast<MathStyle::Kind>(kind)));
      if (!in_groups) {
        ASSERT_EQ(out.size(), 1) << std::hex << static_cast<uint32_t>(c);
        ASSERT_EQ(out[0], c) << std::hex << static_cast<uint32_t>(c);
      }
    }
    for (std::optional<LetterFamily> family : families) {
      // Bold is on and italic left open for every family, so a character outside the groups must
      // stay Plain even when a style is asked for.
      MathStyle style = MathStyle::select(c, family, true, std::nullopt);
      if (!in_groups) {
        ASSERT_EQ(style, MathStyle::Plain) << std::hex << static_cast<uint32_t>(c);
      }
    }
  }
}

}  // namespace styling_test
}  // namespace runel::symbol_tables
