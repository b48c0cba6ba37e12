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
  QSizeF size(std::min(std::max(frame.width(), minimumProjectWindowSize.width()), std::max(screen.width(), minimumProjectWindowSize.width())),
              std::min(std::max(frame.height(), minimumProjectWindowSize.height()), std::max(screen.height(), minimumProjectWindowSize.height())));
  const double x = std::clamp(frame.x(), screen.left(), std::max(screen.left(), screen.right() - size.width()));
  const double y = std::clamp(frame.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height()));
  return QRectF(QPointF(x, y), size);
}
