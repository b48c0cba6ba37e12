// BibTeXView: one piece of BibTeX, given as text or as an entry, in a themed, rounded panel: the
// highlighted text scrolling both ways, and as the configuration asks a line-number column, a
// header (type badge, citation key, field count), a border and a copy button that confirms for
// 1.5 seconds. The value holds the text, the entry and the configuration, and its modifiers return
// changed copies; BibTeXViewWidget shows one and holds the copy confirmation. The theme is taken
// for the current scheme at each paint; below 400 points of width the spacing narrows. Main
// thread; a large text is parsed for its header on a pool thread.
#pragma once

#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <optional>

#include "bibtexkit/bibtex_entry.h"
#include "bibtexkit/views/bibtex_view_configuration.h"

class BibTeXView {
public:
  BibTeXView(QString bibtex, BibTeXViewConfiguration configuration);
  // The entry's text in the configuration's style is made here, once, as `bibtex`.
  BibTeXView(BibTeXEntry entry, BibTeXViewConfiguration configuration);

  const QString& bibtex() const { return m_bibtex; }
  const std::optional<BibTeXEntry>& entry() const { return m_entry; }
  const BibTeXViewConfiguration& configuration() const { return m_configuration; }

  // The entry in the configuration's current style, else the text.
  QString displayText() const;
  // The entry, else the first entry of the text; nothing when the text does not parse.
  std::optional<BibTeXEntry> headerEntry() const;

  BibTeXView bibTeXTheme(AnyBibTeXTheme theme) const;
  BibTeXView lineNumbers(bool shown) const;
  BibTeXView copyButtonHidden(bool hidden) const;
  BibTeXView copyButtonPosition(BibTeXViewConfiguration::CopyButtonPosition position) const;
  BibTeXView copyButtonStyle(BibTeXViewConfiguration::CopyButtonStyle style) const;
  BibTeXView showMetadata(bool shown) const;
  BibTeXView formattingStyle(BibTeXEntry::FormattingStyle style) const;
  BibTeXView maxHeight(std::optional<double> height) const;
  BibTeXView minHeight(std::optional<double> height) const;
  BibTeXView cornerRadius(double radius) const;
  BibTeXView bordered(bool shown) const;
  BibTeXView textSelection(bool enabled) const;
  BibTeXView contentPadding(QMarginsF padding) const;
  BibTeXView contentPadding(double edge) const;
  BibTeXView preset(BibTeXViewConfiguration configuration) const;

private:
  template <class Change>
  BibTeXView changed(Change change) const {
    BibTeXView copy = *this;
    change(copy.m_configuration);
    return copy;
  }

  QString m_bibtex;
  std::optional<BibTeXEntry> m_entry;
  BibTeXViewConfiguration m_configuration;
};

class BibTeXTextCanvas;
class QAbstractButton;

class BibTeXViewWidget : public QWidget {
  Q_OBJECT

public:
  explicit BibTeXViewWidget(BibTeXView view, QWidget* parent = nullptr);
  ~BibTeXViewWidget() override;

  // Shows `view`; the copy confirmation stays as it is.
  void setView(BibTeXView view);
  const BibTeXView& view() const { return m_view; }

  // Puts the display text on the clipboard and confirms for 1.5 seconds.
  void copy();
  bool copyFeedback() const { return m_copyFeedback; }

  // What the view shows, for whoever checks it.
  struct HeaderTexts {
    QString type, key, count;
  };
  std::optional<HeaderTexts> shownHeader() const;
  bool narrow() const { return width() < 400; }
  QAbstractButton* copyButton() const;
  BibTeXTextCanvas* textArea() const { return m_canvas; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  class Header;
  class Border;
  class CopyButton;

  AnyBibTeXTheme currentTheme() const;
  QPainterPath panelPath() const;
  void apply();
  void place();
  void setCopyFeedback(bool shown);
  void showHeader(std::optional<BibTeXEntry> entry);

  BibTeXView m_view;
  QString m_displayText;
  std::optional<BibTeXEntry> m_headerEntry;
  bool m_copyFeedback = false;
  // Counts the texts given, so that a parse finishing late for an earlier one is dropped.
  quint64 m_headerGeneration = 0;
  Header* m_header = nullptr;
  BibTeXTextCanvas* m_canvas = nullptr;
  Border* m_border = nullptr;
  CopyButton* m_button = nullptr;
};
