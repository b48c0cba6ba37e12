// A glyph's outline as a drawing: each contour of the font's path, flattened to straight pieces,
// becomes one stroke, scaled so that the outline's longer side measures `longerSide` points. The
// recogniser's templates are made this way, and tests draw symbols with it. GUI thread.
#pragma once

#include "core/palette/symbol_recognizer.h"

class QRawFont;

// Empty when the font has no outline for the glyph.
Drawing glyphStrokes(const QRawFont& font, quint32 glyphIndex, double longerSide);
// The same for the glyph of a one-character text; empty when the font has none.
Drawing textStrokes(const QRawFont& font, const QString& text, double longerSide);
