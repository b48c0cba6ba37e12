// The smooth preview's text selection and links as plain values: the selection's two ends, the
// pressed link, and the rules by which presses, drags and releases move them, the rectangles
// that highlight a selection and the drag autoscroll's step. Everything in page points (origin
// top left, y down) or the document view's points; no widget is involved.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringView>
#include <optional>
#include <utility>

#include "core/preview/page_text_model.h"

class QUrl;

// The word around a caret: the letters, marks and digits on both sides, or the two code units
// around it when it stands between two other units.
std::pair<qsizetype, qsizetype> wordRange(QStringView text, qsizetype caret);

// The run under the point, else the run of the vertically nearest line (the earlier on a tie).
std::optional<qsizetype> nearestRunIndex(const QList<PreviewTextRun>& runs, double px, double py);

// The offsets [a, c) of run `run` of page `page` that the selection from `start` to `end`
// (start ≤ end) covers, or none.
std::optional<std::pair<qsizetype, qsizetype>> selectedSpan(qsizetype page, qsizetype run, qsizetype length,
                                                            const PreviewTextPosition& start,
                                                            const PreviewTextPosition& end);

// The highlight of the selection on one page, one rectangle per covered run, in run order.
QList<QRectF> selectionRects(const PageTextModel& model, qsizetype page, const PreviewTextPosition& start,
                             const PreviewTextPosition& end);

struct PagePoint {
  qsizetype page;
  double px, py;
};

// The page point of a document point: the page whose frame reaches down to it, or in a gap
// between pages the nearer one (the lower when midway), clamped onto the page.
std::optional<PagePoint> documentPointToPage(const QList<QRectF>& frames, const QList<QSizeF>& pageSizes,
                                             QPointF point);

// The drag autoscroll: points per tick at `beyond` points past an edge, the (dx, dy) step for the
// mouse at `mouse` over the `visible` part of the document, and the clip origin it leads to.
double autoscrollSpeed(double beyond);
QPointF autoscrollStep(QPointF mouse, const QRectF& visible);
QPointF autoscrollOrigin(const QRectF& visible, QPointF step, QSizeF document);

// Only web and mail links leave the preview: a document must not start programs on local files.
bool isOpenableUrl(const QUrl& url);

struct ArmedLink {
  qsizetype page;
  PreviewLink link;
};

// What a release asks of the preview.
struct TextRelease {
  bool consumed = false;                 // no click-to-source for this release
  std::optional<QString> openUrl;        // open this link target outside
  std::optional<PagePoint> scrollTo;     // bring this page point into view
};

class TextSelection {
public:
  std::optional<PreviewTextPosition> anchor;
  std::optional<PreviewTextPosition> head;
  std::optional<ArmedLink> armedLink;

  bool hasSelection() const { return anchor && head && *anchor != *head; }
  // The smaller and the larger end; both ends must exist.
  PreviewTextPosition start() const;
  PreviewTextPosition end() const;

  // A press with the page's model (null while it is not loaded). True when it armed a link or
  // set a caret or a word.
  bool begin(const PageTextModel* model, qsizetype page, int clicks, double px, double py);
  // Moves the head to the nearest caret of `model` (page `page`); false when it has no runs.
  bool moveHead(const PageTextModel& model, qsizetype page, double px, double py);
  TextRelease release(qsizetype page, double px, double py);
  // Drops both ends; true when there were any.
  bool clear();
};
