// MathFragment: one laid-out piece of an equation with the metrics the surrounding layout needs,
// a glyph (possibly stretched), a frame, a space or an introspection tag.
//
// Plain values owned by the math context's fragment list or by the layout that took them out of
// it; a glyph's text item shares its font. Built and read on one layout thread.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "runel/layout/modifiers.h"
#include "runel/library/layout/frame.h"
#include "runel/library/math/ir/item.h"
#include "runel/library/text/text_item.h"
#include "runel/utils/math_class.h"

namespace runel {

enum class Corner : uint8_t { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };

struct GlyphFragment {
  explicit GlyphFragment(TextItem item) : item(std::move(item)) {}

  // From the top of `size`; absent: at the bottom.
  std::optional<Abs> baseline;
  FrameModifiers modifiers;
  Size size;
  // Where top and bottom accents attach, from the left edge.
  std::pair<Abs, Abs> accent_attach;
  TextItem item;
  Abs italics_correction;
  // Vertical shift of the drawn item, and a further adjustment of it.
  Abs shift;
  Abs align;
  // An extended shape or an assembly: not text-like.
  bool extended = false;
  MathSize math_size = MathSize::Text;
  MathClass class_ = MathClass::Normal;

  Abs ascent() const { return baseline.value_or(size.y); }
  // Recomputes the metrics from the first glyph record (after shaping or choosing a variant).
  void update_metrics();
  // Centres the glyph vertically on the math axis of its font.
  void center_on_axis();
};

struct FrameFragment {
  Frame frame;
  Abs font_size;
  // Before the link and hide modifiers were applied.
  Abs base_ascent;
  Abs base_descent;
  Abs italics_correction;
  std::pair<Abs, Abs> accent_attach;
  bool text_like = false;
  MathSize math_size = MathSize::Text;
  MathClass class_ = MathClass::Normal;

  // The frame with the modifiers of `styles` applied, at the styles' text size, of the properties'
  // class (normal when absent) and size.
  static FrameFragment new_(const MathProperties& props, StyleChain styles, Frame frame);
};

class MathFragment {
 public:
  enum class Kind : uint8_t { Glyph, Frame, Space, Tag };

  MathFragment(GlyphFragment glyph) : m_repr(std::move(glyph)) {}  // NOLINT: a glyph is a fragment
  MathFragment(FrameFragment frame) : m_repr(std::move(frame)) {}  // NOLINT: a frame is a fragment
  static MathFragment space(Abs width) { return MathFragment(Repr(SpaceRepr{width})); }
  static MathFragment tag(Tag tag) { return MathFragment(Repr(std::move(tag))); }

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  const GlyphFragment* glyph() const { return std::get_if<GlyphFragment>(&m_repr); }
  GlyphFragment* glyph() { return std::get_if<GlyphFragment>(&m_repr); }
  const FrameFragment* frame() const { return std::get_if<FrameFragment>(&m_repr); }
  FrameFragment* frame() { return std::get_if<FrameFragment>(&m_repr); }

  Abs width() const;
  Abs ascent() const;
  Abs descent() const;
  Abs height() const { return ascent() + descent(); }
  Abs italics_correction() const;
  std::pair<Abs, Abs> accent_attach() const;
  MathClass class_() const;
  MathSize math_size() const;
  bool is_text_like() const;
  std::optional<Abs> font_size() const;

  Frame into_frame() &&;

 private:
  struct SpaceRepr {
    Abs width;
  };
  using Repr = std::variant<GlyphFragment, FrameFragment, SpaceRepr, Tag>;
  explicit MathFragment(Repr repr) : m_repr(std::move(repr)) {}

  Repr m_repr;
};

// A glyph carries its text item inline: fragments live in one list and move, so the size counts.
static_assert(sizeof(MathFragment) <= 416, "a fragment stays as large as a glyph with its text item");

// The font's kerning of the fragment at a corner for a height; 0 for anything but a glyph and for
// glyphs the font has no kerning for.
Abs kern_at_height(const MathFragment& fragment, Corner corner, Abs height);

}  // namespace runel
