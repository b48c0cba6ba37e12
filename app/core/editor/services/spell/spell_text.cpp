/*
 * Prepares text for a spell checker and compares words without needing one. Masking keeps every
 * position in place, so ranges found by the word splitter can be carried back to the source text
 * by adding an offset. Language matching and edit distance serve the steps around it: choosing a
 * dictionary and ranking its suggestions.
 */
#include "core/editor/services/spell/spell_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Longer runs of letters are not words a dictionary holds (a pasted key, a URL's path).
constexpr qsizetype longestCheckedWord = 100;

bool hasLetter(QStringView word) {
  for (qsizetype i = 0; i < word.size(); ++i) {
    // A letter outside the basic plane takes two units, so the pair is joined before the test;
    // neither half alone counts as a letter.
    const char32_t c = word.at(i).isHighSurrogate() && i + 1 < word.size()
                           ? QChar::surrogateToUcs4(word.at(i), word.at(i + 1))
                           : char32_t(word.at(i).unicode());
    if (QChar::isLetter(c)) return true;
  }
  return false;
}

bool hasDigit(QStringView word) {
  return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

std::vector<QString> spellClusters(const QString& text) {
  std::vector<QString> out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  // The finder gives -1 past the end, which ends the loop; an empty text gives no clusters.
  for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
    out.push_back(text.mid(start, end - start));
    start = end;
  }
  return out;
}

}  // namespace

namespace SpellText {

std::optional<QString> maskedProseText(QStringView text, TextRange range, const QList<TextRange>& prose) {
  if (range.length <= 0 || range.location < 0) return std::nullopt;
  // The end is clamped to the text, but the result keeps the full requested length, so a range
  // reaching past the text ends in spaces.
  const qint64 end = std::min<qint64>(range.location + range.length, text.size());
  if (end <= range.location) return std::nullopt;
  QString masked(qsizetype(range.length), QLatin1Char(' '));
  bool any = false;
  for (const TextRange& stretch : prose) {
    // Only the overlap is copied: with range {4, 6} and prose {0, 6}, units 4 and 5 land at 0 and
    // 1 of the result, and the other four stay blank.
    const qint64 from = std::max(stretch.location, range.location);
    const qint64 to = std::min(stretch.location + stretch.length, end);
    if (to <= from) continue;
    any = true;
    std::copy_n(text.data() + from, to - from, masked.data() + (from - range.location));
  }
  if (!any) return std::nullopt;
  return masked;
}

QList<TextRange> checkableWords(QStringView text) {
  QList<TextRange> words;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data(), text.size());
  qsizetype start = 0;
  for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
    const QStringView word = text.mid(start, end - start);
    // The finder also yields the blanks and punctuation between words, which the letter test
    // drops. "go mp3 don't" gives {0, 2} and {7, 5}.
    if (word.size() <= longestCheckedWord && hasLetter(word) && !hasDigit(word)) words.append(TextRange{start, end - start});
    start = end;
  }
  return words;
}

std::optional<QString> matchLanguage(const QString& code, const QStringList& available) {
  if (code.isEmpty() || code == QLatin1String("und")) return std::nullopt;
  if (available.contains(code)) return code;
  QString normal = code;
  normal.replace(QLatin1Char('-'), QLatin1Char('_'));
  const QString base = normal.section(QLatin1Char('_'), 0, 0);
  // The underscore after the base keeps "de" from matching a longer code such as "den_XX". Among
  // several variants the first in the list wins: "de-AT" with de_CH and de_DE gives de_CH.
  for (const QString& language : available)
    if (language == base || language.startsWith(base + QLatin1Char('_'))) return language;
  return std::nullopt;
}

int editDistance(const QString& a, const QString& b) {
  const std::vector<QString> left = spellClusters(a);
  const std::vector<QString> right = spellClusters(b);
  // One row of the distance table is enough. It starts as the cost of building each prefix of `b`
  // from nothing, so an empty `a` gives the length of `b`.
  std::vector<int> row(right.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (size_t i = 1; i <= left.size(); ++i) {
    int diagonal = row[0];
    row[0] = int(i);
    for (size_t j = 1; j <= right.size(); ++j) {
      const int above = row[j];
      // At this point row[j] still belongs to the previous row, row[j - 1] to the current one, and
      // `diagonal` holds the previous row's j - 1, saved before it was overwritten. "teh" against
      // "the" gives 2, as a swap costs two steps.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[right.size()];
}

}  // namespace SpellText
