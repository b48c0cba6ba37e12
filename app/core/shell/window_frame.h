// The project window's default size: the screen's available size (1600 x 1000 without a screen),
// or the saved "projectWindowFrame" rectangle's size raised to 940 x 420 and cut to the screen.
// A frame text that is not a rectangle with a positive size gives the screen's size. Pure.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

inline constexpr QSizeF minimumProjectWindowSize{940, 420};

QSizeF defaultWindowSize(std::optional<QSizeF> screen, std::optional<QString> savedFrame);

// The saved frame as it is applied once to a new project window: at least 940 x 420, no larger
// than the screen's available area (which wins over the minimum), and moved inside it.
QRectF clampFrame(const QRectF& frame, const QRectF& screen);

struct ScreenArea {
  QRectF frame;      // the whole screen
  QRectF available;  // without panels and docks
};

// The frame a new project window takes from the saved text: none without a rectangle of positive
// size; else clamped to the first screen whose whole frame holds the rectangle's centre, or the
// primary one (the saved rectangle itself when there are no screens).
std::optional<QRectF> restoredFrame(const std::optional<QString>& savedFrame, const std::vector<ScreenArea>& screens,
                                    std::size_t primary);

// "{{x, y}, {w, h}}", the text form of a rectangle the frame is stored in.
std::optional<QRectF> rectFromString(const QString& text);
QString stringFromRect(const QRectF& rect);
