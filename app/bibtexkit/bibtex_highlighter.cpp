#include "bibtexkit/bibtex_highlighter.h"

#include <vector>

#include "bibtexkit/token_scan.h"

namespace {

AnyBibTeXTheme themeFor(BibTeXColorScheme scheme) {
  if (scheme == BibTeXColorScheme::dark) return DefaultDarkTheme();
  return DefaultLightTheme();
}

}  // namespace

BibTeXHighlighter::BibTeXHighlighter(BibTeXColorScheme scheme) : m_theme(themeFor(scheme)) {}

BibTeXAttributedText BibTeXHighlighter::highlight(const QString& text) const {
  BibTeXAttributedText result;
  if (text.isEmpty()) return result;
  result.text = text;
  // The tokenizer's tokens, without copies of their texts.
  std::vector<BibTeXTokenScan::Span> tokens;
  BibTeXTokenScan::scan(text, tokens);
  for (const BibTeXTokenScan::Span& info : tokens) {
    // The theme is asked anew for every token, so an adaptive one may change its answer.
    BibTeXFont font = m_theme->font();
    BibTeXColor color = m_theme->color(info.token);
    if (info.token == BibTeXToken::entryType || info.token == BibTeXToken::special)
      font = m_theme->font().bolded();
    else if (info.token == BibTeXToken::comment)
      font = m_theme->font().italicized();
    qsizetype start = info.from, length = info.to - info.from;
    if (!result.runs.isEmpty() && result.runs.last().color == color && result.runs.last().font == font) {
      result.runs.last().length += length;
      continue;
    }
    result.runs.append({start, length, color, font});
  }
  return result;
}

BibTeXAttributedText BibTeXHighlighter::highlight(const BibTeXEntry& entry,
                                                  const BibTeXEntry::FormattingStyle& style) const {
  return highlight(entry.formatted(style));
}

BibTeXAttributedText BibTeXEntry::highlighted(const AnyBibTeXTheme& theme, const FormattingStyle& style) const {
  return BibTeXHighlighter(theme).highlight(*this, style);
}

BibTeXAttributedText BibTeXEntry::highlighted(BibTeXColorScheme scheme, const FormattingStyle& style) const {
  return BibTeXHighlighter(scheme).highlight(*this, style);
}
