// The preview toolbar's rules as plain values: the zoom steps and their bounds, the percent
// readout, typed zoom and page numbers, the page text, and the two small editors (the zoom field
// and the page field) with their states. The widgets only forward events here.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// One step of the zoom buttons: × or ÷ 1.1, within 0.1 to 10, no rounding.
double zoomedIn(double scale);
double zoomedOut(double scale);

// The readout's whole percent, truncated toward zero (0.29 gives 28), and its text ("28%").
qint64 zoomPercent(double scale);
QString zoomReadoutText(double scale);

// A typed whole number: tabs and Unicode space separators trimmed at both ends (not line breaks),
// then an optional sign and ASCII digits only, within 64 bits. Anything else gives none.
std::optional<qint64> parseTypedInteger(QStringView text);

// The zoom a typed text asks for ("150 %" gives 1.5; percent signs go first), clamped to 10 to
// 1000 %; none leaves the zoom alone.
std::optional<double> typedZoom(QStringView text);

// The page index a typed page number asks for among `pageCount` pages: below 1 the first, above
// the count the last; none for no pages or no number.
std::optional<qsizetype> typedPageIndex(QStringView text, qsizetype pageCount);

// "Page i + 1 of count", or empty without pages. The index is shown as given, not clamped.
QString pageText(qsizetype currentPageIndex, qsizetype pageCount);

// The percent readout's editor. Return and the focus loss that follows both commit; the second
// commit applies the same text again.
struct ZoomEditor {
  bool isEditing = false;
  QString input;
  bool isFocused = false;

  void begin(double scale);
  // Closes the editor; the zoom to apply, if the text holds one.
  std::optional<double> commit();
};

// The page field of the smooth screen. Only the first of Return and the focus loss after it
// commits; Escape closes it without a jump.
struct PageEditor {
  bool isEditing = false;
  QString input;
  bool isFocused = false;

  // Opens the field with the current page's number; nothing without pages.
  bool begin(qsizetype currentPageIndex, qsizetype pageCount);
  // Closes the field; the page to scroll to, if any.
  std::optional<qsizetype> commit(qsizetype pageCount);
  void cancel();
};

// The fit button's tooltip.
QString fitButtonHelp(bool isFitLocked);
