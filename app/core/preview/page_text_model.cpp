/*
 * Decodes a page's JSON into runs and links, all or nothing, and answers hit tests on the result.
 * The decoder makes sure that a run's three cluster lists are equally long and its offsets
 * ordered, which the caret queries rely on when they read the lists in parallel. A page point
 * becomes a caret in two steps: runIndex finds the run, then that run's characterIndex finds the
 * offset. xOffset leads back from an offset to a page x.
 */
#include "core/preview/page_text_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The clusters a query may read: all of them in a decoded model, the common prefix otherwise.
qsizetype clusterCount(const PreviewTextRun& run) {
  return std::min({run.cx.size(), run.cw.size(), run.cc.size()});
}

bool readNumber(const QJsonObject& object, QLatin1StringView key, double& out) {
  const QJsonValue value = object.value(key);
  if (!value.isDouble()) return false;
  out = value.toDouble();
  return std::isfinite(out);
}

// A missing or null key gives none; any other type than a number fails.
bool readOptionalNumber(const QJsonObject& object, QLatin1StringView key, std::optional<double>& out) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined() || value.isNull()) return true;
  if (!value.isDouble() || !std::isfinite(value.toDouble())) return false;
  out = value.toDouble();
  return true;
}

bool readNumbers(const QJsonObject& object, QLatin1StringView key, QList<double>& out) {
  const QJsonValue value = object.value(key);
  if (!value.isArray()) return false;
  const QJsonArray array = value.toArray();
  out.reserve(array.size());
  // Read in place through the array's references: a QJsonValue per number would cost a copy.
  for (const auto item : array) {
    // Anything but a number becomes NaN, so the one finiteness test below rejects wrong types too.
    const double number = item.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(number)) return false;
    out.append(number);
  }
  return true;
}

bool readRun(const QJsonValue& value, PreviewTextRun& run) {
  if (!value.isObject()) return false;
  const QJsonObject object = value.toObject();
  if (!readNumber(object, QLatin1StringView("x"), run.x) || !readNumber(object, QLatin1StringView("y"), run.y) ||
      !readNumber(object, QLatin1StringView("size"), run.size) || run.size < 0)
    return false;
  const QJsonValue text = object.value(QLatin1StringView("text"));
  if (!text.isString()) return false;
  run.text = text.toString();
  if (!readNumbers(object, QLatin1StringView("cx"), run.cx) || !readNumbers(object, QLatin1StringView("cw"), run.cw))
    return false;
  const QJsonValue starts = object.value(QLatin1StringView("cc"));
  if (!starts.isArray()) return false;
  const QJsonArray array = starts.toArray();
  run.cc.reserve(array.size());
  double previous = 0;
  for (const auto item : array) {
    // Anything but a number reads as -1, which is below `previous` from the start and so fails the
    // test below.
    const double start = item.toDouble(-1);
    // Offsets are integers, never decreasing, and within the text (its end included).
    if (start != std::floor(start) || start < previous || start > double(run.text.size())) return false;
    previous = start;
    run.cc.append(quint32(start));
  }
  // The lists are indexed together, so a run with unequal lengths is refused here.
  return run.cx.size() == run.cw.size() && run.cx.size() == run.cc.size();
}

// The url and the page are independent: a link may carry either, both or neither and still decode.
bool readLink(const QJsonValue& value, PreviewLink& link) {
  if (!value.isObject()) return false;
  const QJsonObject object = value.toObject();
  if (!readNumber(object, QLatin1StringView("x"), link.x) || !readNumber(object, QLatin1StringView("y"), link.y) ||
      !readNumber(object, QLatin1StringView("w"), link.w) || !readNumber(object, QLatin1StringView("h"), link.h) ||
      link.w < 0 || link.h < 0)
    return false;
  const QJsonValue url = object.value(QLatin1StringView("url"));
  if (url.isString())
    link.url = url.toString();
  else if (!url.isUndefined() && !url.isNull())
    return false;
  const QJsonValue page = object.value(QLatin1StringView("page"));
  if (page.isDouble()) {
    const double index = page.toDouble();
    // Tested before the cast, because converting a double outside the integer's range is
    // undefined.
    if (index != std::floor(index) || index < 0 || index > 2147483647.0) return false;
    link.page = qsizetype(index);
  } else if (!page.isUndefined() && !page.isNull()) {
    return false;
  }
  return readOptionalNumber(object, QLatin1StringView("px"), link.px) &&
         readOptionalNumber(object, QLatin1StringView("py"), link.py);
}

}  // namespace

qsizetype PreviewTextRun::characterIndex(double px) const {
  const qsizetype count = clusterCount(*this);
  if (count == 0) return 0;
  const double d = px - x;
  if (d <= cx[0]) return cc[0];
  for (qsizetype i = 0; i < count; ++i) {
    // Stops at the first cluster whose right edge lies beyond `d`, so a point in a gap between
    // clusters counts for the one after it. NaN passes no comparison and ends at the text's end.
    if (!(d < cx[i] + cw[i])) continue;
    // With cx {0, 10}, cw {10, 10}, cc {0, 1} and a text of length 2, d = 4 gives offset 0, d = 6
    // gives 1 and d = 16 gives 2.
    if (d < cx[i] + cw[i] * 0.5) return cc[i];
    return i + 1 < count ? qsizetype(cc[i + 1]) : text.size();
  }
  return text.size();
}

double PreviewTextRun::xOffset(qsizetype offset) const {
  const qsizetype count = clusterCount(*this);
  if (count == 0) return x;
  if (offset <= qsizetype(cc[0])) return x + cx[0];
  // An offset inside a cluster moves on to the next cluster's start: with cc {0, 2}, offset 1
  // gives x + cx[1]. Offsets beyond the last start give the end of the last cluster.
  for (qsizetype i = 0; i < count; ++i)
    if (qsizetype(cc[i]) >= offset) return x + cx[i];
  return x + cx[count - 1] + cw[count - 1];
}

double PreviewTextRun::left() const { return x + (cx.isEmpty() ? 0 : cx.first()); }

double PreviewTextRun::right() const {
  return x + (cx.isEmpty() ? 0 : cx.last()) + (cw.isEmpty() ? 0 : cw.last());
}

std::optional<qsizetype> PageTextModel::runIndex(double px, double py) const {
  std::optional<qsizetype> best;
  double bestDistance = 0;
  for (qsizetype i = 0; i < runs.size(); ++i) {
    const PreviewTextRun& run = runs[i];
    // The line box reaches 0.85 of the size above the baseline and 0.3 below it, with 2 points to
    // spare each way: at size 10 on baseline 100, py from 89.5 to 105 is inside.
    if (!(run.y - 0.85 * run.size - 2 <= py && py <= run.y + 0.3 * run.size + 2)) continue;
    if (!(run.left() - 3 <= px && px <= run.right() + 3)) continue;
    // Where boxes overlap, the nearest line wins, measured from 0.3 of the size above its
    // baseline; on a tie the earlier run stays.
    const double distance = std::abs(py - (run.y - 0.3 * run.size));
    if (!best || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// With the right and bottom edges left out and no slack, a point on the border between two
// touching areas belongs to just one of them.
bool linkAreaContains(const PreviewLink& link, double slack, double px, double py) {
  return link.x - slack <= px && px < link.x + link.w + slack && link.y - slack <= py &&
         py < link.y + link.h + slack;
}

// The pointer leads into `links`, so it holds only while the model lives and that list is not
// changed.
const PreviewLink* PageTextModel::link(double px, double py) const {
  for (const PreviewLink& candidate : links)
    if (linkAreaContains(candidate, 1, px, py)) return &candidate;
  return nullptr;
}

std::optional<PageTextModel> decodePageTextModel(QByteArrayView json) {
  // Malformed JSON gives a null document, which the object test then turns into no model.
  const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
  if (!document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const QJsonValue runs = object.value(QLatin1StringView("runs"));
  const QJsonValue links = object.value(QLatin1StringView("links"));
  if (!runs.isArray() || !links.isArray()) return std::nullopt;
  PageTextModel model;
  const QJsonArray runArray = runs.toArray();
  model.runs.reserve(runArray.size());
  for (const QJsonValue& value : runArray) {
    PreviewTextRun run;
    // One bad run or link rejects the whole page, so callers never see a partial model.
    if (!readRun(value, run)) return std::nullopt;
    model.runs.append(std::move(run));
  }
  const QJsonArray linkArray = links.toArray();
  model.links.reserve(linkArray.size());
  for (const QJsonValue& value : linkArray) {
    PreviewLink link;
    if (!readLink(value, link)) return std::nullopt;
    model.links.append(std::move(link));
  }
  return model;
}
