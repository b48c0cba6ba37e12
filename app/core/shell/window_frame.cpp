/*
 * Turns a saved frame text into a window size or a full frame that fits a screen.
 * defaultWindowSize and restoredFrame both parse with rectFromString and have their own fallback
 * for unusable text. Sizes are raised to the minimum first and cut to the screen second, and that
 * order lets a small screen win. Nothing is kept between calls.
 */
#include "core/shell/window_frame.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

std::optional<QRectF> rectFromString(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral(R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
  QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch()) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = match.captured(i + 1).toDouble(&ok);
    if (!ok || !std::isfinite(v[i])) return std::nullopt;
  }
  return QRectF(v[0], v[1], v[2], v[3]);
}

QString stringFromRect(const QRectF& rect) {
  // Numbers keep six significant digits, so 1234.5678 is stored as 1234.57. Large ones come out
  // with an exponent, which the pattern above accepts.
  return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QSizeF defaultWindowSize(std::optional<QSizeF> screen, std::optional<QString> savedFrame) {
  const QSizeF available = screen.value_or(QSizeF(1600, 1000));
  if (!savedFrame) return available;
  std::optional<QRectF> frame = rectFromString(*savedFrame);
  if (!frame || frame->width() <= 0 || frame->height() <= 0) return available;
  return QSizeF(std::min(std::max(frame->width(), minimumProjectWindowSize.width()), available.width()),
                std::min(std::max(frame->height(), minimumProjectWindowSize.height()), available.height()));
}

QRectF clampFrame(const QRectF& frame, const QRectF& screen) {
  const QSizeF size(std::min(std::max(frame.width(), minimumProjectWindowSize.width()), screen.width()),
                    std::min(std::max(frame.height(), minimumProjectWindowSize.height()), screen.height()));
  // The inner max keeps the upper bound from falling below the lower, as std::clamp requires. On a
  // screen from 0 to 1920, a frame 1000 wide saved at x 1500 moves to 920.
  const double x = std::clamp(frame.x(), screen.left(), std::max(screen.left(), screen.right() - size.width()));
  const double y = std::clamp(frame.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height()));
  return QRectF(QPointF(x, y), size);
}

std::optional<QRectF> restoredFrame(const std::optional<QString>& savedFrame, const std::vector<ScreenArea>& screens,
                                    std::size_t primary) {
  if (!savedFrame) return std::nullopt;
  const std::optional<QRectF> frame = rectFromString(*savedFrame);
  if (!frame || !(frame->width() > 0) || !(frame->height() > 0)) return std::nullopt;
  if (screens.empty()) return frame;
  const QPointF centre = frame->center();
  // Edges count on both sides, so a centre on the border of two screens goes to the earlier one in
  // the list.
  const auto holds = std::find_if(screens.begin(), screens.end(), [&](const ScreenArea& screen) {
    const QRectF& f = screen.frame;
    return centre.x() >= f.left() && centre.x() <= f.right() && centre.y() >= f.top() && centre.y() <= f.bottom();
  });
  const ScreenArea& chosen = holds != screens.end() ? *holds : screens[std::min(primary, screens.size() - 1)];
  return clampFrame(*frame, chosen.available);
}
