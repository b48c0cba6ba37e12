/*
 * Turns mouse positions into text positions and those into spans, highlight rectangles and link
 * actions. begin() sets the anchor and head or arms a link, moveHead() drags the head, and
 * release() settles the outcome. The ends are stored in the order they were made; start() and
 * end() sort them for selectedSpan(), which decides run by run what is covered.
 */
#include "core/preview/text_selection.h"

#include <QChar>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

// Half of a surrogate pair can't be classified alone, so characters stored as pairs end a word.
bool isWordUnit(char16_t unit) {
  if (QChar::isSurrogate(unit)) return false;
  const QChar c(unit);
  return c.isLetterOrNumber() || c.isMark();
}

// The first page whose frame reaches down to y, or the page count when none does.
qsizetype firstFrameEndingAtOrBelow(const QList<QRectF>& frames, double y) {
  // Bisection relies on the frames being ordered by their bottom edges.
  const auto found = std::partition_point(frames.begin(), frames.end(),
                                          [y](const QRectF& frame) { return frame.bottom() < y; });
  return qsizetype(found - frames.begin());
}

}  // namespace

std::pair<qsizetype, qsizetype> wordRange(QStringView text, qsizetype caret) {
  const qsizetype n = text.size();
  caret = std::max<qsizetype>(0, caret);
  const qsizetype at = std::min(caret, n);
  qsizetype start = at;
  while (start > 0 && isWordUnit(text[start - 1].unicode())) --start;
  qsizetype end = at;
  while (end < n && isWordUnit(text[end].unicode())) ++end;
  if (start != end) return {start, end};
  // No word touches the caret: at 5 in a text of 10 this gives [4, 6), at 0 it gives [0, 1), and
  // empty text gives [0, 0).
  return {std::max<qsizetype>(0, at - 1), std::min(at + 1, n)};
}

std::optional<qsizetype> nearestRunIndex(const QList<PreviewTextRun>& runs, double px, double py) {
  PageTextModel view;
  view.runs = runs;  // shared, not copied
  if (std::optional<qsizetype> hit = view.runIndex(px, py)) return hit;
  std::optional<qsizetype> best;
  double bestDistance = 0;
  for (qsizetype i = 0; i < runs.size(); ++i) {
    const PreviewTextRun& run = runs[i];
    // The middle of the run's highlight band: baseline 100 at size 10 spans 91.5 to 103, so 97.25.
    const double middle = ((run.y + 0.3 * run.size) + (run.y - 0.85 * run.size)) / 2;
    const double distance = std::abs(py - middle);
    if (!best || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// With a start at run 2, offset 3 and an end at run 5, offset 4 of the same page, run 2 of length
// 10 gives [3, 10), runs 3 and 4 are whole, and run 5 gives [0, 4). A start at its run's very end,
// or an end at offset 0, takes nothing from that run.
std::optional<std::pair<qsizetype, qsizetype>> selectedSpan(qsizetype page, qsizetype run, qsizetype length,
                                                            const PreviewTextPosition& start,
                                                            const PreviewTextPosition& end) {
  if (!(PreviewTextPosition{page, run, length} > start)) return std::nullopt;
  qsizetype upper = length;
  if (page > end.page) return std::nullopt;
  if (page == end.page) {
    if (run > end.run) return std::nullopt;
    if (run == end.run) {
      if (end.char_ <= 0) return std::nullopt;
      upper = end.char_;
    }
  }
  const qsizetype lower = page == start.page && run == start.run ? start.char_ : 0;
  if (!(lower < upper)) return std::nullopt;
  return std::pair{lower, upper};
}

QList<QRectF> selectionRects(const PageTextModel& model, qsizetype page, const PreviewTextPosition& start,
                             const PreviewTextPosition& end) {
  QList<QRectF> rects;
  if (page < start.page || page > end.page) return rects;
  for (qsizetype k = 0; k < model.runs.size(); ++k) {
    const PreviewTextRun& run = model.runs[k];
    const auto span = selectedSpan(page, k, run.text.size(), start, end);
    if (!span) continue;
    const double left = run.xOffset(span->first);
    // At least one point wide, so a covered run of almost no width still shows.
    const double width = std::max(1.0, run.xOffset(span->second) - left);
    const double top = run.y - 0.85 * run.size;
    rects.append(QRectF(left, top, width, (run.y + 0.3 * run.size) - top));
  }
  return rects;
}

std::optional<PagePoint> documentPointToPage(const QList<QRectF>& frames, const QList<QSizeF>& pageSizes,
                                             QPointF point) {
  if (frames.isEmpty() || pageSizes.isEmpty()) return std::nullopt;
  // A point below the last page is taken to that page.
  qsizetype i = std::min(firstFrameEndingAtOrBelow(frames, point.y()), frames.size() - 1);
  // With a gap from 100 to 110, y 104 goes to the upper page; 105 is midway and stays with the
  // lower one, as the comparison is strict.
  if (i >= 1 && point.y() < frames[i].top() && point.y() - frames[i - 1].bottom() < frames[i].top() - point.y())
    --i;
  if (i >= pageSizes.size()) return std::nullopt;
  const QRectF& frame = frames[i];
  const QSizeF size = pageSizes[i];
  if (!(frame.width() > 0 && frame.height() > 0)) return std::nullopt;
  // Frame and page may differ in size: 30 points into a frame 300 wide is 60 on a page 600 wide.
  const double px = (point.x() - frame.left()) * size.width() / frame.width();
  const double py = (point.y() - frame.top()) * size.height() / frame.height();
  return PagePoint{i, std::clamp(px, 0.0, std::max(0.0, size.width())),
                   std::clamp(py, 0.0, std::max(0.0, size.height()))};
}

double autoscrollSpeed(double beyond) {
  // Quadratic growth from 3 at the edge, through 27.25 at 75 points, to 100 from 150 points on.
  const double t = std::min(1.0, beyond / 150);
  return t * t * 97 + 3;
}

QPointF autoscrollStep(QPointF mouse, const QRectF& visible) {
  double dy = 0;
  if (mouse.y() < visible.top())
    dy = -autoscrollSpeed(visible.top() - mouse.y());
  else if (mouse.y() > visible.bottom() - 14)
    dy = 3 * autoscrollSpeed(mouse.y() - (visible.bottom() - 14));
  double dx = 0;
  if (mouse.x() < visible.left())
    dx = -autoscrollSpeed(visible.left() - mouse.x());
  else if (mouse.x() > visible.right())
    dx = autoscrollSpeed(mouse.x() - visible.right());
  return {dx, dy};
}

QPointF autoscrollOrigin(const QRectF& visible, QPointF step, QSizeF document) {
  // The inner maximum keeps the upper limit at zero when the document is smaller than the view.
  return {std::min(std::max(0.0, visible.left() + step.x()), std::max(0.0, document.width() - visible.width())),
          std::min(std::max(0.0, visible.top() + step.y()), std::max(0.0, document.height() - visible.height()))};
}

bool isOpenableUrl(const QUrl& url) {
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https") ||
         scheme == QLatin1StringView("mailto");
}

PreviewTextPosition TextSelection::start() const { return std::min(*anchor, *head); }
PreviewTextPosition TextSelection::end() const { return std::max(*anchor, *head); }

bool TextSelection::clear() {
  if (!anchor && !head) return false;
  anchor.reset();
  head.reset();
  return true;
}

bool TextSelection::begin(const PageTextModel* model, qsizetype page, int clicks, double px, double py) {
  if (!model) return false;
  if (const PreviewLink* link = model->link(px, py)) {
    // Links are tested before runs, so pressing linked text never starts a selection; clear()
    // drops only the ends and leaves the link armed.
    armedLink = ArmedLink{page, *link};
    clear();
    return true;
  }
  armedLink.reset();
  const std::optional<qsizetype> run = model->runIndex(px, py);
  if (!run) {
    clear();
    return false;
  }
  const PreviewTextRun& hit = model->runs[*run];
  const qsizetype caret = hit.characterIndex(px);
  if (clicks == 2) {
    const auto [from, to] = wordRange(hit.text, caret);
    anchor = PreviewTextPosition{page, *run, from};
    head = PreviewTextPosition{page, *run, to};
  } else {
    // Equal ends make a caret, which is no selection until moveHead() separates them. Click counts
    // other than two land here.
    anchor = head = PreviewTextPosition{page, *run, caret};
  }
  return true;
}

bool TextSelection::moveHead(const PageTextModel& model, qsizetype page, double px, double py) {
  const std::optional<qsizetype> run = nearestRunIndex(model.runs, px, py);
  if (!run) return false;
  // The anchor stays put, so the head may come to lie before it.
  head = PreviewTextPosition{page, *run, model.runs[*run].characterIndex(px)};
  return true;
}

TextRelease TextSelection::release(qsizetype page, double px, double py) {
  TextRelease result;
  if (!armedLink) {
    if (!anchor || !head) return result;
    // A real selection survives the release and consumes it; a bare caret is cleared below and the
    // release stays unconsumed.
    if (*anchor != *head) {
      result.consumed = true;
      return result;
    }
    clear();
    return result;
  }
  // Disarmed before the position is checked, so a release elsewhere cancels the link instead of
  // leaving it for a later one.
  const ArmedLink pressed = std::move(*armedLink);
  armedLink.reset();
  if (pressed.page != page || !linkAreaContains(pressed.link, 3, px, py)) return result;
  result.consumed = true;
  // A usable URL wins over a page target; an empty or invalid one falls through to the page.
  if (pressed.link.url && QUrl(*pressed.link.url, QUrl::StrictMode).isValid() && !pressed.link.url->isEmpty()) {
    result.openUrl = *pressed.link.url;
    return result;
  }
  if (!pressed.link.page) return result;
  // Missing coordinates become 0, the page's left or top edge.
  result.scrollTo = PagePoint{*pressed.link.page, pressed.link.px.value_or(0), pressed.link.py.value_or(0)};
  return result;
}
