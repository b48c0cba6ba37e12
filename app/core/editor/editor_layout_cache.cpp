/*
 * Accepts a parked layout only if everything matches; a width off by 0.5 passes, by 0.6 fails.
 */
#include "core/editor/editor_layout_cache.h"

#include <cmath>

bool EditorLayoutCache::reusableFor(quint64 revision, double width, const QString& font, const QString& theme,
                                    bool plain) const {
  return textRevision == revision && std::abs(boundsWidth - width) <= 0.5 && fontKey == font && themeKey == theme &&
         plainText == plain;
}
