// DiagnosticDetailView: the panel under an expanded diagnostic banner with every message of the
// line in full: a heading per diagnostic, its further lines led by "→ ", spans between backticks
// in a monospaced font on a darker ground, and a collapse chevron. Read-only and selectable. The
// editor sizes, places and fades it. Main thread.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class QTextBrowser;
class QTextDocument;
class QToolButton;

class DiagnosticDetailView : public QWidget {
public:
  explicit DiagnosticDetailView(QWidget* parent = nullptr);

  // Formats the detail in the text colour over the background.
  void configure(const QString& detail, const QColor& textColor, const QColor& background);
  std::function<void()> onCollapse;

  QTextBrowser* textView() const { return text_; }
  QToolButton* chevron() const { return chevron_; }
  // Fills `document` with the formatted detail; its height at a text width measures the panel.
  static void format(QTextDocument& document, const QString& detail, const QColor& textColor);
  static double textHeight(const QString& detail, double width);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QTextBrowser* text_;
  QToolButton* chevron_;
  QColor background_;
};
