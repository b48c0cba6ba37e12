// The rule that decides which installed font families the editor settings offer. Qt's fixed-pitch
// flag keeps only a few families here and misses real monospaced ones (Latin Modern Mono), so a
// family counts as monospaced when the font it resolves to carries its name and «i», «m» and «W»
// advance equally. The measuring needs a font system; the decision and the order are plain values.
#pragma once

#include <QString>
#include <QStringList>

struct FamilyProbe {
  QString requested;  // the family name asked for
  QString resolved;   // the family of the font that came back; empty when none did
  double advanceI = 0, advanceM = 0, advanceW = 0;  // at 12 points
};

// Names starting with "." are the system's hidden families, never offered.
bool isHiddenFamily(const QString& family);
bool isMonospacedFamily(const FamilyProbe& probe);
// Ascending by code point: case-sensitive and independent of the locale.
void sortFamilies(QStringList& families);
