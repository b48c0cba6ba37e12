// Font and FontInstance: one face of a font file, and that face at concrete variation coordinates.
//
// A Font shares one immutable record: the file's bytes, the face index, the parsed face and its
// FontInfo. Copying a Font or a FontInstance costs one atomic increment; both are read-only and may
// be used from any thread. Instances come only from `Font::instantiate`, which keeps every instance
// in two process-wide caches (by request and by final coordinates), so that two instances are equal
// exactly when they are the same font at the same coordinates. The font reader's types stay opaque
// here: include this header without HarfBuzz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "runel/library/foundations/bytes.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/em.h"
#include "runel/library/text/font/edge_metric.h"
#include "runel/library/text/font/font_book.h"
#include "runel/library/text/font/font_variant.h"
#include "runel/library/text/font/font_variations.h"
#include "runel/library/text/font/metrics.h"
#include "runel/utils/counted_ptr.h"
#include "runel/utils/ref_count.h"

struct hb_face_t;
struct hb_font_t;

namespace runel {

class FontInstance;
class StableHasher;

class Font {
 public:
  // Face `index` of `data`; absent when the reader refuses it, the index lies past the file's
  // faces, the face has no head table or glyphs, or no description can be read.
  static std::optional<Font> new_(Bytes data, uint32_t index);
  // Every face of the file that loads, in index order. A file starting with "ttcf" announces its
  // count at byte 8; any other has one face.
  static std::vector<Font> iter(const Bytes& data);

  const Bytes& data() const;
  uint32_t index() const;
  const FontInfo& info() const;
  hb_face_t* ttf() const;

  // The face at the coordinates the variant, the size (for "opsz") and the explicit axis values
  // resolve to. Shared with every earlier request that ended at the same coordinates.
  FontInstance instantiate(FontVariant variant, Abs size, const FontVariations& variations) const;

  // The file's content hash (computed once per buffer), then the face index as four bytes.
  void hash(StableHasher& h) const;

  friend bool operator==(const Font& a, const Font& b);

 private:
  struct Repr;
  explicit Font(std::shared_ptr<const Repr> repr) : m_repr(std::move(repr)) {}
  std::shared_ptr<const Repr> m_repr;
};

// The five registered axes the variant and size set by themselves.
struct StandardAxes {
  static bool knows(FontTag tag);
};

// What the bounds metric of a text edge measures: nothing, the outline box of a glyph, or a
// frame's box, given by its height and its baseline (none: the frame's bottom).
struct TextEdgeBounds {
  struct Zero {};
  struct Glyph {
    uint16_t id = 0;
  };
  struct Box {
    std::optional<Abs> baseline;
    Abs height;
  };
  std::variant<Zero, Glyph, Box> repr;

  static TextEdgeBounds zero() { return {Zero{}}; }
  static TextEdgeBounds glyph(uint16_t id) { return {Glyph{id}}; }
  static TextEdgeBounds frame(std::optional<Abs> baseline, Abs height) { return {Box{baseline, height}}; }
};

// A glyph's outline box in font units, y pointing up: the left and top bearings from the origin,
// the width, and the height, which runs down from the top and so is negative.
struct GlyphExtents {
  int32_t x_bearing = 0;
  int32_t y_bearing = 0;
  int32_t width = 0;
  int32_t height = 0;
};

class FontInstance {
 public:
  const Font& font() const;
  const FontMetrics& metrics() const;
  hb_font_t* ttf() const;
  // Sorted by tag, one entry per tag.
  const FontVariations& coordinates() const;
  // Built on the first request, then shared.
  const MathConstants& math() const;

  // Absent for a glyph past the face's glyphs or a face without horizontal metrics.
  std::optional<Em> x_advance(uint16_t glyph) const;
  // Absent without vertical metrics or for a glyph past the face's glyphs.
  std::optional<Em> y_advance(uint16_t glyph) const;
  // Absent for a glyph without an outline (a space, an empty box) or one the reader cannot measure.
  std::optional<GlyphExtents> outline_extents(uint16_t glyph) const;
  // The top edge of a line of text at `size`, upward from the baseline, where the metric puts it.
  Abs top_edge(TopEdgeMetric metric, Abs size, const TextEdgeBounds& bounds) const;
  // The bottom edge, downward from the baseline.
  Abs bottom_edge(BottomEdgeMetric metric, Abs size, const TextEdgeBounds& bounds) const;

  // The face's hash, then the coordinates: stable across processes, unlike the identity below.
  void hash(StableHasher& h) const;

  // The instances alive in this process: the caches pin them, so eviction is seen to free them.
  static size_t live_count();

  // The same font at the same coordinates: instances are shared, so this is identity.
  friend bool operator==(const FontInstance& a, const FontInstance& b) { return a.m_counted == b.m_counted; }

 private:
  friend class Font;
  struct Repr;
  // What the record begins with: its count, on a line of its own.
  struct Counted {
    RefCount refs;
  };
  explicit FontInstance(Repr* repr);
  const Repr* repr() const;
  static void destroy(Counted* counted);

  // Every run of a page holds one.
  CountedPtr<Counted, &FontInstance::destroy> m_counted;
};

}  // namespace runel
