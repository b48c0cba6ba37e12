/*
 * Turns a colour name into its light and dark values with one switch. It keeps no state, so it can
 * be called from any thread, and the theme makers draw their platform colours from it.
 */
#include "core/editor/services/named_colors.h"

EditorColor namedColor(NamedColor name) {
  switch (name) {
    case NamedColor::textBackground:
      return EditorColor::adaptive(Rgba::hex(0xFFFFFF), Rgba::hex(0x1E1E1E));
    case NamedColor::selectedTextBackground:
      return EditorColor::adaptive(Rgba::hex(0xB3D7FF), Rgba::hex(0x3F638B));
    // The accent shares the system blue's values, so an accent colour chosen on the desktop has no
    // effect here.
    case NamedColor::systemBlue:
    case NamedColor::controlAccent:
      return EditorColor::adaptive(Rgba::hex(0x007AFF), Rgba::hex(0x0A84FF));
    case NamedColor::label:
      // The labels are black or white with alpha rather than solid greys, so they take on some of
      // the background: 0.85 black on white looks like a grey of 0.15.
      return EditorColor::adaptive(Rgba::grey(0, 0.85), Rgba::grey(1, 0.85));
    case NamedColor::secondaryLabel:
      return EditorColor::adaptive(Rgba::grey(0, 0.5), Rgba::grey(1, 0.55));
    case NamedColor::tertiaryLabel:
      return EditorColor::adaptive(Rgba::grey(0, 0.26), Rgba::grey(1, 0.25));
    case NamedColor::systemRed:
      return EditorColor::adaptive(Rgba::hex(0xFF3B30), Rgba::hex(0xFF453A));
    case NamedColor::white:
      // Stays white in the dark appearance too; the error banner's text relies on that.
      return EditorColor::fixed(Rgba::grey(1, 1));
    case NamedColor::separator:
      return EditorColor::adaptive(Rgba::grey(0, 0.1), Rgba::grey(1, 0.1));
    case NamedColor::unemphasizedSelectedContentBackground:
      return EditorColor::adaptive(Rgba::hex(0xDCDCDC), Rgba::hex(0x464646));
    case NamedColor::orange:
      return EditorColor::adaptive(Rgba::hex(0xFF9500), Rgba::hex(0xFF9F0A));
    case NamedColor::purple:
      return EditorColor::adaptive(Rgba::hex(0xAF52DE), Rgba::hex(0xBF5AF2));
    case NamedColor::brown:
      return EditorColor::adaptive(Rgba::hex(0xA2845E), Rgba::hex(0xAC8E68));
    case NamedColor::gray:
      return EditorColor::adaptive(Rgba::hex(0x8E8E93), Rgba::hex(0x98989D));
    case NamedColor::windowBackground:
      return EditorColor::adaptive(Rgba::hex(0xECECEC), Rgba::hex(0x323232));
    case NamedColor::controlBackground:
      return EditorColor::adaptive(Rgba::hex(0xFFFFFF), Rgba::hex(0x1E1E1E));
    case NamedColor::systemPink:
      return EditorColor::adaptive(Rgba::hex(0xFF2D55), Rgba::hex(0xFF375F));
    case NamedColor::systemTeal:
      return EditorColor::adaptive(Rgba::hex(0x30B0C7), Rgba::hex(0x40C8E0));
    case NamedColor::systemGreen:
      return EditorColor::adaptive(Rgba::hex(0x34C759), Rgba::hex(0x30D158));
    case NamedColor::systemIndigo:
      return EditorColor::adaptive(Rgba::hex(0x5856D6), Rgba::hex(0x5E5CE6));
    case NamedColor::systemMint:
      return EditorColor::adaptive(Rgba::hex(0x00C7BE), Rgba::hex(0x63E6E2));
  }
  // Reached only for a value outside the enumeration, and gives opaque black in both appearances.
  // As the switch has no default case, a compiler can warn when a new name lacks its own.
  return EditorColor{};
}
