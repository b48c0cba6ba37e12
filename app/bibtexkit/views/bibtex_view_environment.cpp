/*
 * Holds the process-wide hooks for the colour scheme, icons and delayed calls, and turns theme
 * colours and fonts into Qt ones. A hook is looked up at every call, so a replacement counts from
 * the next one. No lock guards them, so set and use them on one thread.
 */
#include "bibtexkit/views/bibtex_view_environment.h"

#include <QFontDatabase>
#include <QTimer>

#include <cmath>

namespace BibTeXViewEnvironment {
namespace {

// Made on first use, so a setter works even during static initialisation.
AdaptiveTheme::ColorSchemeSource& schemeSource() {
  static AdaptiveTheme::ColorSchemeSource source;
  return source;
}
IconProvider& iconProvider() {
  static IconProvider provider;
  return provider;
}
Scheduler& scheduler() {
  static Scheduler value;
  return value;
}

}  // namespace

void setColorSchemeSource(AdaptiveTheme::ColorSchemeSource source) { schemeSource() = std::move(source); }
void setIconProvider(IconProvider provider) { iconProvider() = std::move(provider); }
void setScheduler(Scheduler value) { scheduler() = std::move(value); }

BibTeXColorScheme colorScheme() { return schemeSource() ? schemeSource()() : BibTeXColorScheme::light; }

QImage icon(const QString& name, const QColor& color, double points, double ratio) {
  return iconProvider() ? iconProvider()(name, color, points, ratio) : QImage();
}

void schedule(int ms, QObject* context, std::function<void()> fire) {
  if (scheduler()) {
    scheduler()(ms, context, std::move(fire));
    return;
  }
  // Qt drops the call if `context` is destroyed first; an installed scheduler has to handle that
  // itself.
  QTimer::singleShot(ms, context, std::move(fire));
}

QColor qColor(const BibTeXColor& color, BibTeXColorScheme scheme) {
  const BibTeXColor::RGBA rgba = color.resolved(scheme);
  return QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue), float(rgba.alpha));
}

QFont qFont(const BibTeXFont& font) {
  QFont out = font.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  // Capping before rounding keeps large sizes within an int: 5000 gives 1000, 12.5 gives 13, and
  // 0.2 rounds to 0 and is raised to 1. A missing or non-finite size keeps the font's default.
  if (font.pointSize && std::isfinite(*font.pointSize))
    out.setPixelSize(std::max(1, int(std::lround(std::min(*font.pointSize, 1000.0)))));
  out.setBold(font.bold);
  out.setItalic(font.italic);
  return out;
}

QFont captionFont() {
  QFont out;
  out.setPixelSize(11);
  return out;
}

}  // namespace BibTeXViewEnvironment
