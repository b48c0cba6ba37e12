// The project window's default size: the screen's available size (1600 x 1000 without a screen),
// or the saved "projectWindowFrame" rectangle's size raised to 940 x 420 and cut to the screen.
// A frame text that is not a rectangle with a positive size gives the screen's size. Pure.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

inline constexpr QSizeF minimumProjectWindowSize{940, 420};

QSizeF defaultWindowSize(std::optional<QSizeF> screen, std::optional<QString> savedFrame);

// The saved frame as it is applied once to a new project window: at least 940 x 420, no larger
// than the screen's available area, and moved inside it.
QRectF clampFrame(const QRectF& frame, const QRectF& screen);

// "{{x, y}, {w, h}}", the text form of a rectangle the frame is stored in.
std::optional<QRectF> rectFromString(const QString& text);
QString stringFromRect(const QRectF& rect);
