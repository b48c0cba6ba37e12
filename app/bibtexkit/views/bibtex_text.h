// BibTeXText: a piece of BibTeX as highlighted, selectable text without frame, background or
// line numbers. The value holds the text and an optional theme; BibTeXTextWidget shows one, with
// the stored theme or, without one, the default light or dark theme of the scheme at each paint.
#pragma once

#include <QString>

#include <optional>

#include "bibtexkit/bibtex_entry.h"
#include "bibtexkit/bibtex_theme.h"
#include "bibtexkit/views/bibtex_text_canvas.h"

class BibTeXText {
public:
  explicit BibTeXText(QString bibtex, std::optional<AnyBibTeXTheme> theme = std::nullopt)
      : m_bibtex(std::move(bibtex)), m_theme(std::move(theme)) {}
  // The entry's text in `style`, made once, here.
  BibTeXText(const BibTeXEntry& entry, const BibTeXEntry::FormattingStyle& style,
             std::optional<AnyBibTeXTheme> theme = std::nullopt)
      : m_bibtex(entry.formatted(style)), m_theme(std::move(theme)) {}

  const QString& bibtex() const { return m_bibtex; }
  const std::optional<AnyBibTeXTheme>& theme() const { return m_theme; }

  // A copy with `theme` in place of any theme before.
  BibTeXText bibTeXTheme(AnyBibTeXTheme theme) const { return BibTeXText(m_bibtex, std::move(theme)); }

private:
  QString m_bibtex;
  std::optional<AnyBibTeXTheme> m_theme;
};

class BibTeXTextWidget : public BibTeXTextCanvas {
  Q_OBJECT

public:
  explicit BibTeXTextWidget(BibTeXText text, QWidget* parent = nullptr);

  void setText(BibTeXText text);
  const BibTeXText& value() const { return m_value; }

private:
  BibTeXText m_value;
};
