// Color: a process colour in one of eight spaces, or a tint of a spot colorant (a named ink).
//
// A process colour is a plain value of 20 bytes (a tag and four 32-bit components, the unused ones
// 0) and never allocates; a spot colour shares its immutable colorant record (one atomic increment
// per copy). Hues are stored in degrees as given and wrapped only when read out.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Array;
class Type;

enum class ProcessColorSpace : uint8_t { Oklab, Oklch, Srgb, D65Gray, LinearRgb, Hsl, Hsv, Cmyk };

class ProcessColor {
 public:
  // The variants in their fixed order; the index is what hashing writes.
  enum class Kind : uint32_t { Luma, Oklab, Oklch, Rgb, LinearRgb, Cmyk, Hsl, Hsv };

  constexpr ProcessColor(Kind kind, std::array<float, 4> c) : m_kind(kind), m_c(c) {}
  constexpr ProcessColor(ProcessColorSpace space, std::array<float, 4> c) : m_kind(kind_of(space)), m_c(c) {}

  static constexpr ProcessColor luma(float l, float alpha = 1) { return {Kind::Luma, {l, alpha, 0, 0}}; }
  static constexpr ProcessColor oklab(float l, float a, float b, float alpha = 1) { return {Kind::Oklab, {l, a, b, alpha}}; }
  static constexpr ProcessColor oklch(float l, float c, float h, float alpha = 1) { return {Kind::Oklch, {l, c, h, alpha}}; }
  static constexpr ProcessColor rgb(float r, float g, float b, float alpha = 1) { return {Kind::Rgb, {r, g, b, alpha}}; }
  static constexpr ProcessColor linear_rgb(float r, float g, float b, float alpha = 1) {
    return {Kind::LinearRgb, {r, g, b, alpha}};
  }
  static constexpr ProcessColor cmyk(float c, float m, float y, float k) { return {Kind::Cmyk, {c, m, y, k}}; }
  static constexpr ProcessColor hsl(float h, float s, float l, float alpha = 1) { return {Kind::Hsl, {h, s, l, alpha}}; }
  static constexpr ProcessColor hsv(float h, float s, float v, float alpha = 1) { return {Kind::Hsv, {h, s, v, alpha}}; }

  // A hexadecimal string: "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa", the "#" optional.
  static MessageResult<ProcessColor> from_str(std::string_view text);

  static constexpr Kind kind_of(ProcessColorSpace space) {
    constexpr Kind kinds[] = {Kind::Oklab, Kind::Oklch, Kind::Rgb, Kind::Luma, Kind::LinearRgb, Kind::Hsl, Kind::Hsv, Kind::Cmyk};
    return kinds[static_cast<size_t>(space)];
  }

  Kind kind() const { return m_kind; }
  ProcessColorSpace space() const;
  // The stored components as given (unused ones 0).
  const std::array<float, 4>& raw() const { return m_c; }
  // The index of the alpha component; none for CMYK.
  std::optional<size_t> alpha_index() const;

  ProcessColor to_space(ProcessColorSpace space) const;
  ProcessColor to_oklab() const;
  ProcessColor to_oklch() const;
  ProcessColor to_rgb() const;
  ProcessColor to_luma() const;
  ProcessColor to_linear_rgb() const;
  ProcessColor to_hsl() const;
  ProcessColor to_hsv() const;
  ProcessColor to_cmyk() const;

  // The components in the colour's own space, luma repeated three times, hues wrapped.
  std::array<float, 4> to_vec4() const;
  std::array<uint8_t, 4> to_vec4_u8() const;
  SharedString to_hex() const;
  // The language's component list; `alpha` false drops the alpha (never a CMYK ink).
  Array components(bool alpha) const;
  SharedString repr() const;

  ProcessColor lighten(double factor) const;
  ProcessColor darken(double factor) const;
  HintedResult<ProcessColor> saturate(double factor) const;
  HintedResult<ProcessColor> desaturate(double factor) const;
  // Negated in `space`, converted back into the colour's own space.
  ProcessColor negate(ProcessColorSpace space) const;

  void hash(StableHasher& h) const;
  void hash(DynHasher& h) const;
  friend bool operator==(const ProcessColor& a, const ProcessColor& b);

 private:
  Kind m_kind;
  std::array<float, 4> m_c;
};

// Which ink a colorant is.
class SpotColorantName {
 public:
  enum class Kind : uint8_t { All, Custom, None };

  static SpotColorantName all() { return SpotColorantName(Kind::All, {}); }
  static SpotColorantName custom(SharedString name) { return SpotColorantName(Kind::Custom, std::move(name)); }
  static SpotColorantName none() { return SpotColorantName(Kind::None, {}); }

  Kind kind() const { return m_kind; }
  // The custom name; empty for the other kinds.
  const SharedString& text() const { return m_text; }
  // The quoted string for a custom name and for "all", `none` for no name.
  SharedString repr() const;

  friend bool operator==(const SpotColorantName& a, const SpotColorantName& b) {
    return a.m_kind == b.m_kind && a.m_text.view() == b.m_text.view();
  }

 private:
  SpotColorantName(Kind kind, SharedString text) : m_kind(kind), m_text(std::move(text)) {}
  Kind m_kind;
  SharedString m_text;
};

class Color;

// A named ink with the process colour shown where the ink is not available.
struct SpotColorant {
  SpotColorantName name;
  ProcessColor fallback;

  // A colour of this colorant: the tint is a ratio in 0..1 (NaN passes).
  MessageResult<Color> tint(double value) const;
  SharedString repr() const;
  // What the language's dynamic value needs; defined beside the colour functions.
  std::string debug() const;
  static Type native_type();
  void hash(StableHasher& h) const;
  void hash(DynHasher& h) const;
  // Same name kind, byte-equal names, equal fallbacks.
  friend bool operator==(const SpotColorant& a, const SpotColorant& b) {
    return a.name == b.name && a.fallback == b.fallback;
  }
};

class SpotColor {
 public:
  SpotColor(Arc<SpotColorant> colorant, double tint) : m_colorant(std::move(colorant)), m_tint(tint) {}
  SpotColor(const SpotColorant& colorant, double tint) : SpotColor(Arc<SpotColorant>::make(colorant), tint) {}

  const SpotColorant& colorant() const { return *m_colorant; }
  const Arc<SpotColorant>& colorant_arc() const { return m_colorant; }
  double tint() const { return m_tint; }
  SharedString repr() const;

  friend bool operator==(const SpotColor& a, const SpotColor& b) {
    return a.colorant() == b.colorant() && a.m_tint == b.m_tint;
  }

 private:
  Arc<SpotColorant> m_colorant;
  double m_tint;
};

// A process space or a spot colorant's space.
class ColorSpace {
 public:
  // The process spaces by their old names, so that `ColorSpace::Srgb` reads as before.
  static constexpr ProcessColorSpace Oklab = ProcessColorSpace::Oklab;
  static constexpr ProcessColorSpace Oklch = ProcessColorSpace::Oklch;
  static constexpr ProcessColorSpace Srgb = ProcessColorSpace::Srgb;
  static constexpr ProcessColorSpace D65Gray = ProcessColorSpace::D65Gray;
  static constexpr ProcessColorSpace LinearRgb = ProcessColorSpace::LinearRgb;
  static constexpr ProcessColorSpace Hsl = ProcessColorSpace::Hsl;
  static constexpr ProcessColorSpace Hsv = ProcessColorSpace::Hsv;
  static constexpr ProcessColorSpace Cmyk = ProcessColorSpace::Cmyk;

  ColorSpace(ProcessColorSpace space);   // NOLINT: implicit by design
  ColorSpace(SpotColorant colorant);     // NOLINT: implicit by design
  // Out of line, so that the variant's copy, move and destroy code is built in one unit, not in
  // every unit that includes this header.
  ColorSpace(const ColorSpace& other);
  ColorSpace(ColorSpace&& other) noexcept;
  ColorSpace& operator=(const ColorSpace& other);
  ColorSpace& operator=(ColorSpace&& other) noexcept;
  ~ColorSpace();

  const ProcessColorSpace* process() const { return std::get_if<ProcessColorSpace>(&m_repr); }
  const SpotColorant* spot() const { return std::get_if<SpotColorant>(&m_repr); }
  bool is_hue_space() const;

  friend bool operator==(const ColorSpace&, const ColorSpace&);

 private:
  std::variant<ProcessColorSpace, SpotColorant> m_repr;
};

struct WeightedColor;

class Color {
 public:
  Color(ProcessColor color) { new (m_bytes) ProcessColor(color); }  // NOLINT: implicit by design
  Color(SpotColor color) {  // NOLINT: implicit by design
    set_tag(kSpotTag);
    new (m_bytes + kSpotOffset) SpotColor(std::move(color));
  }
  Color(ProcessColorSpace space, std::array<float, 4> components) : Color(ProcessColor(space, components)) {}
  // A copy only bumps a spot colour's count, so it cannot fail; being nothrow, it also serves as
  // the move, and vectors of colours (and of paints and cells holding them) move when they grow.
  Color(const Color& other) noexcept { construct_from(other); }
  Color& operator=(const Color& other) noexcept {
    if (this != &other) {
      destroy();
      construct_from(other);
    }
    return *this;
  }
  ~Color() { destroy(); }

  const ProcessColor* process() const {
    return tag() == kSpotTag ? nullptr : std::launder(reinterpret_cast<const ProcessColor*>(m_bytes));
  }
  const SpotColor* spot() const {
    return tag() == kSpotTag ? std::launder(reinterpret_cast<const SpotColor*>(m_bytes + kSpotOffset)) : nullptr;
  }

  ColorSpace space() const;
  // A spot colour becomes its fallback lightened by 1 - tint.
  ProcessColor to_process() const;
  Color to_process_space(ProcessColorSpace space) const { return to_process().to_space(space); }
  ProcessColor to_rgb() const { return to_process().to_rgb(); }
  // Fails for a process colour into a spot space and between different colorants.
  HintedResult<Color> to_space(const ColorSpace& space) const;

  std::array<float, 4> to_vec4() const;
  std::array<uint8_t, 4> to_vec4_u8() const;
  SharedString repr() const;

  Color lighten(double factor) const;
  Color darken(double factor) const;
  HintedResult<Color> saturate(double factor) const;
  HintedResult<Color> desaturate(double factor) const;
  // In `space`, by default the colour's own colorant for a spot colour and Oklab otherwise.
  HintedResult<Color> negate(const std::optional<ColorSpace>& space) const;
  // `angle` in radians; only the hue spaces Oklch, Hsl and Hsv are accepted.
  HintedResult<Color> rotate(double angle, ProcessColorSpace space = ProcessColorSpace::Oklch) const;
  HintedResult<Color> opacify(double scale) const;
  HintedResult<Color> transparentize(double scale) const;

  // The space used when none is given: the common colorant of all-spot input, else Oklab.
  static ColorSpace mix_space(std::span<const WeightedColor> colors);
  static HintedResult<Color> mix(std::span<const WeightedColor> colors, const std::optional<ColorSpace>& space);
  static HintedResult<Color> mix_weighted(std::span<const WeightedColor> colors, const ColorSpace& space);

  void hash(StableHasher& h) const;
  void hash(DynHasher& h) const;
  friend bool operator==(const Color& a, const Color& b);

 private:
  // The first four bytes are a process colour's kind, or kSpotTag; a spot colour sits at offset 8.
  static constexpr uint32_t kSpotTag = 8;
  static constexpr size_t kSpotOffset = 8;

  uint32_t tag() const {
    uint32_t t;
    std::memcpy(&t, m_bytes, sizeof t);
    return t;
  }
  void set_tag(uint32_t t) { std::memcpy(m_bytes, &t, sizeof t); }
  void construct_from(const Color& other) {
    if (const SpotColor* s = other.spot()) {
      set_tag(kSpotTag);
      new (m_bytes + kSpotOffset) SpotColor(*s);
    } else {
      new (m_bytes) ProcessColor(*other.process());
    }
  }
  void destroy() {
    if (tag() == kSpotTag) std::launder(reinterpret_cast<SpotColor*>(m_bytes + kSpotOffset))->~SpotColor();
  }

  alignas(uint64_t) unsigned char m_bytes[24];
};

template <>
inline constexpr bool kTriviallyRelocatable<Color> = true;

struct WeightedColor {
  Color color;
  double weight;
};

static_assert(sizeof(ProcessColor) == 20);
static_assert(sizeof(Color) == 24);

}  // namespace runel
