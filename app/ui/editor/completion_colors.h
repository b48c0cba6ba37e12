// The completion popup's own colours, each a light and a dark value; the rest come from the
// named system colours. Opaque sRGB.
#pragma once

#include "core/editor/services/editor_color.h"
#include "core/editor/services/named_colors.h"

namespace CompletionColors {

constexpr Rgba rgb255(int r, int g, int b) { return Rgba{r / 255.0, g / 255.0, b / 255.0, 1}; }

inline EditorColor background() { return EditorColor::adaptive(Rgba::grey(0.94, 1), rgb255(40, 40, 46)); }
inline EditorColor border() { return EditorColor::adaptive(Rgba::grey(0.8, 1), Rgba::grey(0.3, 1)); }
inline EditorColor detailStrip() { return EditorColor::adaptive(Rgba::grey(0.94, 1), rgb255(49, 48, 54)); }
inline EditorColor card() { return EditorColor::adaptive(namedColor(NamedColor::white).light, rgb255(60, 59, 67)); }
inline EditorColor text() { return EditorColor::adaptive(namedColor(NamedColor::label).light, rgb255(188, 191, 197)); }
inline EditorColor match() { return EditorColor::adaptive(namedColor(NamedColor::label).light, rgb255(218, 217, 220)); }

}  // namespace CompletionColors
