#include "bibtexkit/text_chars.h"

#include <gtest/gtest.h>

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <vector>

namespace {

// The ASCII shortcuts must answer as ICU does.
TEST(BibTeXChars, AsciiClassesAgreeWithIcu) {
  for (char32_t c = 0; c < 0x80; ++c) {
    SCOPED_TRACE(int(c));
    EXPECT_EQ(BibTeXChars::isLetter(c), bool(u_isUAlphabetic(UChar32(c))));
    EXPECT_EQ(BibTeXChars::isNumber(c), u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE);
    EXPECT_EQ(BibTeXChars::isWhitespace(c), bool(u_isUWhiteSpace(UChar32(c))));
  }
}

TEST(BibTeXChars, CharactersAreGraphemeClusters) {
  const QString text = QString::fromUtf8("a\r\nb\xF0\x9F\x98\x80" "e\xCC\x81 \xD9\xA1");
  BibTeXChars::Characters chars(text);
  ASSERT_EQ(chars.size(), 7);
  EXPECT_EQ(chars.mid(1, 2), QStringLiteral("\r\n"));
  EXPECT_EQ(chars.first(3), U'\U0001F600');
  EXPECT_EQ(chars.first(4), U'e');
  EXPECT_EQ(chars.unit(4), 0xFFFF);
  EXPECT_TRUE(BibTeXChars::isWhitespace(chars.first(1)));
  EXPECT_TRUE(BibTeXChars::isNumber(chars.first(6)));
  EXPECT_EQ(BibTeXChars::characterCount(QStringLiteral("ab\r\nc")), 4);
}

}  // namespace

namespace {

std::vector<qsizetype> finderBounds(const QString& text) {
  std::vector<qsizetype> bounds;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype at = 0; at < text.size(); at = finder.toNextBoundary()) bounds.push_back(at);
  bounds.push_back(text.size());
  return bounds;
}

// Only stretches around non-ASCII text go through the boundary finder; the result must be the
// finder's own over the whole text.
TEST(BibTeXChars, BoundsMatchTheBoundaryFinder) {
  const char* pieces[] = {"a", "\r", "\n", " ", "e\xCC\x81", "\xD8\x80",  /* U+0600, a prepended mark */
                          "\xF0\x9F\x87\xA9", /* regional indicator D */ "\xF0\x9F\x91\xA8\xE2\x80\x8D", /* man ZWJ */
                          "1\xEF\xB8\x8F\xE2\x83\xA3" /* keycap */, "\xCC\x81"};
  // No Devanagari vowel signs: Qt 6.4's finder breaks «क ि ́» before the accent and then, after
  // a line feed, splits a keycap it keeps whole elsewhere, so its whole-text answer is not one
  // to match there.
  uint32_t state = 7;
  for (int run = 0; run < 3000; ++run) {
    QString text;
    int length = int(state % 12);
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      text += QString::fromUtf8(pieces[(state >> 16) % std::size(pieces)]);
    }
    state = state * 1103515245u + 12345u;
    ASSERT_EQ(BibTeXChars::graphemeBounds(text), finderBounds(text)) << text.toStdString();
  }
}

}  // namespace
