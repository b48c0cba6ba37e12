// What the kit's widgets take from the program around them: the colour scheme, symbol images and
// delayed calls, each a hook the program fills once at start (tests fill them with fakes). Without
// a hook the widgets draw light, show no symbols and wait on QTimer. Also the turning of the
// kit's colour and font descriptors into Qt's. Main thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

#include "bibtexkit/bibtex_theme.h"

namespace BibTeXViewEnvironment {

// A symbol by its system name, tinted, `points` on a side, for `ratio` device pixels a point; a
// null image when there is no such symbol.
using IconProvider = std::function<QImage(const QString& name, const QColor& color, double points, double ratio)>;
// Calls `fire` once after `ms` unless `context` is gone by then.
using Scheduler = std::function<void(int ms, QObject* context, std::function<void()> fire)>;

void setColorSchemeSource(AdaptiveTheme::ColorSchemeSource source);
void setIconProvider(IconProvider provider);
void setScheduler(Scheduler scheduler);

BibTeXColorScheme colorScheme();
QImage icon(const QString& name, const QColor& color, double points, double ratio);
void schedule(int ms, QObject* context, std::function<void()> fire);

QColor qColor(const BibTeXColor& color, BibTeXColorScheme scheme);
// The fixed-pitch system font at the descriptor's size (its own size for the body size), bold or
// italic as asked. A point is a device-independent pixel.
QFont qFont(const BibTeXFont& font);
// The small caption font of headers and labels.
QFont captionFont();

}  // namespace BibTeXViewEnvironment
