// The platform's named colours that the editor uses, as one table of fixed light and dark sRGB
// values. The desktop palette is deliberately not consulted: it differs between machines, and the
// editor's look, its screenshots and its tests must not.
#pragma once

#include "core/editor/services/editor_color.h"

enum class NamedColor {
  textBackground,
  selectedTextBackground,
  systemBlue,
  controlAccent,
  label,
  secondaryLabel,
  tertiaryLabel,
  systemRed,
  white,
  separator,
  unemphasizedSelectedContentBackground,
  orange,
  purple,
  brown,
  gray,
  windowBackground,
  controlBackground,
  // The remaining system colours of the completion badges.
  systemPink,
  systemTeal,
  systemGreen,
  systemIndigo,
  systemMint,
};

EditorColor namedColor(NamedColor name);
