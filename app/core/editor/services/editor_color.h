// Colours of the editor as plain values: an sRGB colour with alpha, and a colour that follows the
// appearance, held as its light and its dark value. Named platform colours are fixed values too
// (named_colors.h), so every machine draws, and every test sees, the same colours. Cheap to copy.
#pragma once

// sRGB components and alpha, each from 0 to 1.
struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const Rgba&) const = default;

  // #RRGGBB, alpha 1.
  static constexpr Rgba hex(unsigned rgb) {
    return Rgba{double((rgb >> 16) & 0xFF) / 255, double((rgb >> 8) & 0xFF) / 255, double(rgb & 0xFF) / 255, 1};
  }
  static constexpr Rgba grey(double white, double alpha) { return Rgba{white, white, white, alpha}; }
  constexpr Rgba withAlpha(double a) const { return Rgba{red, green, blue, a}; }
};

// A colour in the light and in the dark appearance; a fixed colour has the same value in both.
struct EditorColor {
  Rgba light;
  Rgba dark;
  bool operator==(const EditorColor&) const = default;

  static constexpr EditorColor fixed(Rgba colour) { return EditorColor{colour, colour}; }
  static constexpr EditorColor adaptive(Rgba lightValue, Rgba darkValue) { return EditorColor{lightValue, darkValue}; }
  constexpr Rgba resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }
  constexpr EditorColor withAlpha(double a) const { return EditorColor{light.withAlpha(a), dark.withAlpha(a)}; }
};
