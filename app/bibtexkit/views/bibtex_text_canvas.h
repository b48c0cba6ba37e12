// BibTeXTextCanvas: the widget under the kit's text views. Highlighted BibTeX text, optionally
// beside a line-number column, in an area that scrolls both ways without wrapping, with mouse
// selection and copying. The look (theme, scheme, spacings) is asked for at every paint; the runs
// are kept until the text, theme or scheme changes, and the line measures until the text or font
// does. Lines are laid out only when they show, long ones in pieces, so a text of megabytes paints
// what is on screen. Main thread.
#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QMarginsF>
#include <QPainterPath>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "bibtexkit/bibtex_highlighter.h"
#include "bibtexkit/highlight_scan.h"

class QTextLayout;

class BibTeXTextCanvas : public QAbstractScrollArea {
  Q_OBJECT

public:
  struct Look {
    AnyBibTeXTheme theme = DefaultLightTheme();
    BibTeXColorScheme scheme = BibTeXColorScheme::light;
    double textLineSpacing = 0;
    double numberLineSpacing = 0;
  };

  explicit BibTeXTextCanvas(QWidget* parent = nullptr);
  ~BibTeXTextCanvas() override;

  void setText(const QString& text);
  const QString& text() const { return m_text; }
  void setLookSource(std::function<Look()> source);
  void setLineNumbersShown(bool shown);
  bool lineNumbersShown() const { return m_lineNumbers; }
  void setPadding(const QMarginsF& padding);
  void setSelectable(bool selectable);
  bool isSelectable() const { return m_selectable; }
  // The viewport's drawing is clipped to this path, in viewport coordinates, when set.
  void setClipSource(std::function<QPainterPath()> source);

  // The numbers of the column: one more than the newline characters, each counted on its own.
  qsizetype lineNumberCount() {
    ensureCurrent();
    return m_numberCount;
  }
  // Text lines as shown: a CR LF pair is one break.
  qsizetype textLineCount() {
    ensureCurrent();
    return m_lines.size();
  }
  // The selected range [start, end) of the text, and its characters.
  std::pair<qsizetype, qsizetype> selection() const;
  QString selectedText() const;
  void selectAll();
  void clearSelection();
  void copySelection() const;

  // In content coordinates, after the look of the next paint: the rule's left edge (nothing without
  // numbers), the text's left edge, one text line's height, one number line's height.
  std::optional<double> ruleX();
  double textX();
  double textLineHeight();
  double numberLineHeight();
  // The natural size, padding included.
  QSizeF contentSize();

  // How often the lines were measured and pieces laid out, so far.
  struct Work {
    int measures = 0;
    int layouts = 0;
  };
  Work work() const { return m_work; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  struct Line {
    qsizetype start = 0, length = 0;
    int firstChunk = 0, chunkCount = 0;
    double width = 0;
  };
  struct Chunk {
    qsizetype start = 0, length = 0;
    double x = 0, width = 0;
  };

  void ensureCurrent();
  void measure();
  void updateScrollBars();
  QTextLayout& layoutOf(int chunk);
  double gutterBox() const;
  qsizetype offsetAt(QPointF viewportPoint);
  QPointF contentOrigin() const;

  QString m_text;
  std::function<Look()> m_lookSource;
  std::function<QPainterPath()> m_clipSource;
  bool m_lineNumbers = false;
  bool m_selectable = true;
  QMarginsF m_padding;

  // Measures, for m_fontKey.
  bool m_measured = false;
  std::optional<BibTeXFont> m_fontKey;
  QFont m_font;
  double m_fontHeight = 0;
  double m_widest = 0;
  double m_numberWidth = 0;
  QList<Line> m_lines;
  QList<Chunk> m_chunks;
  qsizetype m_numberCount = 1;

  // Runs, for the theme and scheme they were made with.
  const BibTeXTheme* m_runsTheme = nullptr;
  std::optional<AnyBibTeXTheme> m_runsThemeHold;
  BibTeXColorScheme m_runsScheme = BibTeXColorScheme::light;
  // Each colour and font once, as a text of megabytes has hundreds of thousands of runs.
  BibTeXHighlightScan::Runs m_runs;
  std::unordered_map<int, std::unique_ptr<QTextLayout>> m_layouts;

  Look m_look;
  bool m_haveLook = false;
  qsizetype m_anchor = 0, m_cursor = 0;
  bool m_dragging = false;
  Work m_work;
};
