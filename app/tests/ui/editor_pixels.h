// What the editor's drawing tests share: the bundled monospaced font at a size, and colours that
// match within a tolerance per channel.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QRgb>
#include <QString>
#include <cstdlib>

namespace vorel_test {

inline QFont mono(double size = 13) {
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/DejaVuSansMono.ttf"));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(size);
  return font;
}

inline bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace vorel_test
