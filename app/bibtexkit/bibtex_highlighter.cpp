#include "bibtexkit/bibtex_highlighter.h"

#include <algorithm>
#include <vector>

#include "bibtexkit/highlight_scan.h"
#include "bibtexkit/token_scan.h"

namespace {

AnyBibTeXTheme themeFor(BibTeXColorScheme scheme) {
  if (scheme == BibTeXColorScheme::dark) return DefaultDarkTheme();
  return DefaultLightTheme();
}

}  // namespace

BibTeXHighlighter::BibTeXHighlighter(BibTeXColorScheme scheme) : m_theme(themeFor(scheme)) {}

BibTeXHighlightScan::Runs BibTeXHighlightScan::highlight(const BibTeXTheme& theme, const QString& text) {
  Runs result;
  if (text.isEmpty()) return result;
  // Runs are fewer than tokens, which are mostly a few characters long: a rough guess saves the
  // growing copies of a large text.
  result.runs.reserve(size_t(text.size() / 4 + 1));
  BibTeXTokenScan::each(text, [&](BibTeXToken token, qsizetype from, qsizetype to) {
    // The theme is asked anew for every token, so an adaptive one may change its answer.
    Style style;
    style.font = theme.font();
    style.color = theme.color(token);
    if (token == BibTeXToken::entryType || token == BibTeXToken::special)
      style.font = theme.font().bolded();
    else if (token == BibTeXToken::comment)
      style.font = theme.font().italicized();
    if (!result.runs.empty() && result.styles[result.runs.back().style] == style) {
      result.runs.back().length += to - from;
      return;
    }
    // A theme answers from a few colours; one that kept inventing new ones only costs a search
    // bounded here.
    std::uint32_t index = 0;
    const std::uint32_t count = std::uint32_t(result.styles.size());
    const std::uint32_t searched = std::min<std::uint32_t>(count, 64);
    while (index < searched && !(result.styles[count - 1 - index] == style)) ++index;
    if (index < searched) {
      index = count - 1 - index;
    } else {
      index = count;
      result.styles.push_back(style);
    }
    result.runs.push_back({from, to - from, index});
  });
  return result;
}

BibTeXAttributedText BibTeXHighlighter::highlight(const QString& text) const {
  BibTeXAttributedText result;
  if (text.isEmpty()) return result;
  result.text = text;
  const BibTeXHighlightScan::Runs runs = BibTeXHighlightScan::highlight(*m_theme, text);
  result.runs.reserve(qsizetype(runs.runs.size()));
  for (const BibTeXHighlightScan::Run& run : runs.runs) {
    const BibTeXHighlightScan::Style& style = runs.styles[run.style];
    result.runs.append({run.start, run.length, style.color, style.font});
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
