// BibTeXHighlighter: BibTeX text, or an entry written in a formatting style, as runs of colour
// and font by token kind: entry types and directives bold, comments italic. The result is plain
// values that views turn into their own text formats. A highlighter is an immutable value; with a
// built-in theme it may run on any thread, with an AdaptiveTheme where its scheme source may be
// asked.
#pragma once

#include <QList>
#include <QString>

#include "bibtexkit/bibtex_entry.h"
#include "bibtexkit/bibtex_theme.h"
#include "bibtexkit/bibtex_tokenizer.h"

// One run of the text: [start, start + length) in UTF-16 units.
struct BibTeXHighlightRun {
  qsizetype start = 0;
  qsizetype length = 0;
  BibTeXColor color;
  BibTeXFont font;
  friend bool operator==(const BibTeXHighlightRun&, const BibTeXHighlightRun&) = default;
};

// The text and its runs, adjacent and covering it exactly; neighbours of equal colour and font
// are one run.
struct BibTeXAttributedText {
  QString text;
  QList<BibTeXHighlightRun> runs;
  friend bool operator==(const BibTeXAttributedText&, const BibTeXAttributedText&) = default;
};

class BibTeXHighlighter {
public:
  explicit BibTeXHighlighter(AnyBibTeXTheme theme) : m_theme(std::move(theme)) {}
  // DefaultDarkTheme for dark, DefaultLightTheme for anything else.
  explicit BibTeXHighlighter(BibTeXColorScheme scheme);

  AnyBibTeXTheme theme() const { return m_theme; }

  BibTeXAttributedText highlight(const QString& text) const;
  BibTeXAttributedText highlight(const BibTeXEntry& entry, const BibTeXEntry::FormattingStyle& style) const;

private:
  AnyBibTeXTheme m_theme;
};
