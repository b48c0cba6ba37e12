// The text of one preview page as the bridge describes it: runs of text on their baselines with
// the x offset, width and UTF-16 start of every character cluster, and the page's link areas.
// Page points, origin at the page's top left, y down. A model is a plain value, cheap to share
// (the lists are implicitly shared) and safe to read from any thread once made.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <compare>
#include <optional>

struct PreviewTextRun {
  double x = 0;     // start of the run on its baseline
  double y = 0;     // baseline
  double size = 0;  // font size in points
  QString text;
  QList<double> cx;   // per cluster: x offset from `x`
  QList<double> cw;   // per cluster: advance width
  QList<quint32> cc;  // per cluster: UTF-16 offset in `text`, non-decreasing

  // The caret offset nearest to page x, by the halves of the cluster under it.
  qsizetype characterIndex(double px) const;
  // The page x of the caret before `offset`.
  double xOffset(qsizetype offset) const;
  // Page x of the first cluster's start and of the last cluster's end.
  double left() const;
  double right() const;
};

struct PreviewLink {
  double x = 0, y = 0, w = 0, h = 0;  // the area, top left corner and size
  std::optional<QString> url;         // a target outside the document
  std::optional<qsizetype> page;      // a target page inside it, 0-based
  std::optional<double> px, py;       // the target point on that page
};

struct PageTextModel {
  QList<PreviewTextRun> runs;  // in the bridge's reading order
  QList<PreviewLink> links;

  // The run whose line box holds the point, the nearest line on overlaps; one pass, no allocation.
  std::optional<qsizetype> runIndex(double px, double py) const;
  // The first link whose area, grown by 1 point, holds the point.
  const PreviewLink* link(double px, double py) const;
};

// A caret in the preview's text: page, run of that page's model, UTF-16 offset in the run's text.
struct PreviewTextPosition {
  qsizetype page = 0;
  qsizetype run = 0;
  qsizetype char_ = 0;
  auto operator<=>(const PreviewTextPosition&) const = default;
};

// The model of a page's text JSON, or none when it is not a well-formed model: not an object,
// a required key missing or of the wrong type, cluster lists of unequal length, offsets
// decreasing or beyond the text, or a negative size.
std::optional<PageTextModel> decodePageTextModel(QByteArrayView json);

// Whether the link's area, grown by `slack` on every side, holds the point; left and top edges
// in, right and bottom edges out.
bool linkAreaContains(const PreviewLink& link, double slack, double px, double py);
