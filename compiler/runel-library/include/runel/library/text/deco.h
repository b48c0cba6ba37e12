// Decoration and DecorationLine: a line under, through or over text, or a highlight behind it, as
// the decoration rules set it on text and shaping draws it into each run.
//
// Plain values with every length resolved: the rules resolve against the styles where the
// decoration is set, so that a run deeper inside draws it at the size it was set at. Paints are
// shared handles; nothing changes once built, so any thread may read a decoration. A run's
// decorations are one list in the text's styles, the outermost first.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/text/font/edge_metric.h"
#include "runel/library/text/text_settings.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

class StableHasher;

struct DecorationLine {
  // A stroke's unset parts come from the run: its paint and the font's line thickness. An offset
  // from the baseline points down; none takes the font's position.
  struct Underline {
    BasicStroke<Abs> stroke;
    std::optional<Abs> offset;
    bool evade = true;
    bool background = false;
    friend bool operator==(const Underline&, const Underline&) = default;
  };
  // Never evades: a strike that skipped the glyphs would strike nothing.
  struct Strikethrough {
    BasicStroke<Abs> stroke;
    std::optional<Abs> offset;
    bool background = false;
    friend bool operator==(const Strikethrough&, const Strikethrough&) = default;
  };
  struct Overline {
    BasicStroke<Abs> stroke;
    std::optional<Abs> offset;
    bool evade = true;
    bool background = false;
    friend bool operator==(const Overline&, const Overline&) = default;
  };
  // A rectangle behind the run from its highest top edge to its lowest bottom edge.
  struct Highlight {
    std::optional<Paint> fill;
    Sides<std::optional<FixedStroke>> stroke;
    MetricOrLength<TopEdgeMetric> top_edge;
    MetricOrLength<BottomEdgeMetric> bottom_edge;
    Corners<Rel<Abs>> radius;
    friend bool operator==(const Highlight&, const Highlight&) = default;
  };

  // In this order; the hash writes the index.
  enum class Kind : uint8_t { Underline, Strikethrough, Overline, Highlight };
  std::variant<Underline, Strikethrough, Overline, Highlight> value;

  Kind kind() const { return static_cast<Kind>(value.index()); }
  void hash(StableHasher& h) const;
  // "Underline { stroke: .., offset: None, evade: true, background: false }".
  std::string debug() const;
  friend bool operator==(const DecorationLine&, const DecorationLine&) = default;
};

struct Decoration {
  DecorationLine line;
  // How far the decoration reaches past the run at both ends; negative shortens it.
  Abs extent;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const Decoration&, const Decoration&) = default;
};

}  // namespace runel
