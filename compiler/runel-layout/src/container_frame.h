// What blocks and boxes do alike around their laid-out body: the inset resolved and clamped, the
// background and clip read once per layout, and the label.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "runel/layout/rect_shapes.h"
#include "runel/layout/side_strokes.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/sizing.h"
#include "runel/library/visualize/curve.h"

namespace runel::container_frame {

// Unset sides count as zero.
Sides<Rel<Abs>> resolved_sides(const Sides<std::optional<Rel<Length>>>& sides, StyleChain styles);
// The inset with the ratios dropped on an axis where they reach 100% (see block.h).
Sides<Rel<Abs>> clamped_inset(Sides<Rel<Abs>> inset);

inline Sizing smart_sizing(const Smart<Rel<Length>>& size) {
  return size.is_auto() ? Sizing::auto_() : Sizing(size.custom_value());
}

inline void add_label(Frame& frame, const Content& content) {
  if (content.header().label.has_value()) frame.label(*content.header().label);
}

// The fill, strokes and clip of a container element (a block or a box), read once per layout; the
// outset and the radius only when first needed, as a plain container never draws.
template <class Elem>
class Background {
 public:
  Background(const Content& content, const Elem& elem, StyleChain styles)
      : m_elem(elem),
        m_styles(styles),
        m_span(content.span()),
        m_fill(elem.fill_with(styles)),
        m_clip(elem.clip_with(styles)) {
    Sides<SideStroke<BasicStroke<Abs>>> resolved = resolve_side_strokes(elem.stroke_with(styles), styles);
    auto present = [](SideStroke<BasicStroke<Abs>>& side) {
      return side ? std::move(*side) : std::optional<BasicStroke<Abs>>();
    };
    m_stroke = side_strokes_unwrap_or_default(Sides<std::optional<BasicStroke<Abs>>>(
        present(resolved.left), present(resolved.top), present(resolved.right), present(resolved.bottom)));
    m_drawn = m_fill || m_stroke.left || m_stroke.top || m_stroke.right || m_stroke.bottom;
  }

  bool drawn() const { return m_drawn; }
  bool clips() const { return m_clip; }

  void clip(Frame& frame) {
    resolve();
    frame.clip(std::make_shared<const Curve>(rounded_clip_path(frame.size(), m_radius, m_stroke, m_outset)));
  }

  void draw(Frame& frame) {
    resolve();
    fill_and_stroke_frame(frame, m_fill, m_stroke, m_outset, m_radius, m_span);
  }

 private:
  void resolve() {
    if (m_resolved) return;
    m_resolved = true;
    m_outset = resolved_sides(m_elem.outset_with(m_styles), m_styles);
    Corners<std::optional<Rel<Length>>> radius = m_elem.radius_with(m_styles);
    auto corner = [&](const std::optional<Rel<Length>>& r) { return r ? r->resolve(m_styles) : Rel<Abs>(); };
    m_radius = Corners<Rel<Abs>>(corner(radius.top_left), corner(radius.top_right), corner(radius.bottom_right),
                                 corner(radius.bottom_left));
  }

  const Elem& m_elem;
  StyleChain m_styles;
  Span m_span;
  std::optional<Paint> m_fill;
  Sides<std::optional<FixedStroke>> m_stroke;
  bool m_clip = false;
  bool m_drawn = false;
  bool m_resolved = false;
  Sides<Rel<Abs>> m_outset;
  Corners<Rel<Abs>> m_radius;
};

}  // namespace runel::container_frame
