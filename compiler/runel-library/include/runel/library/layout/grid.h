// What the grid elements' fields are made of: track sizes, per-cell settings, per-side cell strokes
// and insets, line strokes and positions, positive spans and levels.
//
// The elements themselves are generated; include runel/library/gen/layout/grid.gen.h for them.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/field_values.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/sides_value.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/stroke.h"
#include "runel/library/layout/sizing.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace runel {

// The sizes of a grid's columns or rows (or gutters). Up to four tracks live inline.
class TrackSizings {
 public:
  // A larger count fails its cast instead of asking for the memory.
  static constexpr uint64_t kMaxTracks = uint64_t{1} << 20;

  TrackSizings() = default;
  explicit TrackSizings(std::vector<Sizing> tracks);

  std::span<const Sizing> tracks() const {
    return m_heap.empty() ? std::span<const Sizing>(m_inline.data(), m_len) : std::span<const Sizing>(m_heap);
  }
  size_t size() const { return tracks().size(); }
  bool empty() const { return size() == 0; }

  void hash(StableHasher& h) const;
  // "TrackSizings([Auto, Fr(1fr)])".
  std::string debug() const;
  friend bool operator==(const TrackSizings& a, const TrackSizings& b);

 private:
  std::array<Sizing, 4> m_inline{Sizing::auto_(), Sizing::auto_(), Sizing::auto_(), Sizing::auto_()};
  uint8_t m_len = 0;
  std::vector<Sizing> m_heap;
};

// Auto or one sizing is one track, a positive integer that many automatic tracks, an array one
// track per element.
template <>
struct Reflect<TrackSizings> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<TrackSizings> {
  static HintedResult<TrackSizings> from_value(Value v);
};
template <>
struct IntoValue<TrackSizings> {
  static Value into_value(TrackSizings v);
};

// A grid setting that may differ per cell: one value, an array indexed by column (cycling), or a
// function of the column and the row. The array and the function are shared on copy.
template <class T>
class PerCell {
 public:
  enum class Kind : uint8_t { Value, Func, Array };

  PerCell(T value) : m_kind(Kind::Value), m_value(std::move(value)) {}  // NOLINT: a plain value is one
  static PerCell func(runel::Value func) {
    PerCell p(T{});
    p.m_kind = Kind::Func;
    p.m_func = std::move(func);
    return p;
  }
  static PerCell array(std::vector<T> items) {
    PerCell p(T{});
    p.m_kind = Kind::Array;
    p.m_array = std::make_shared<const std::vector<T>>(std::move(items));
    return p;
  }

  Kind kind() const { return m_kind; }
  // The payload of the kind in hand.
  const T& value() const { return m_value; }
  const runel::Value& func_value() const { return m_func; }
  const std::vector<T>& items() const { return *m_array; }

  void hash(StableHasher& h) const;
  // "Value(..)", "Func(..)" or "Array([..])".
  std::string debug() const;
  friend bool operator==(const PerCell& a, const PerCell& b) {
    if (a.m_kind != b.m_kind) return false;
    switch (a.m_kind) {
      case Kind::Value: return a.m_value == b.m_value;
      case Kind::Func: return a.m_func == b.m_func;
      case Kind::Array: return *a.m_array == *b.m_array;
    }
    return false;
  }

 private:
  Kind m_kind;
  T m_value;
  runel::Value m_func;
  std::shared_ptr<const std::vector<T>> m_array;
};

using FillPerCell = PerCell<std::optional<Paint>>;
using AlignPerCell = PerCell<Smart<Alignment>>;
using InsetPerCell = PerCell<Sides<std::optional<Rel<Length>>>>;
using StrokePerCell = PerCell<Sides<std::optional<std::optional<Stroke>>>>;

// An array first (one entry per column), then a function, then a value of T. Defined for the four
// settings above.
template <class T>
struct Reflect<PerCell<T>> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <class T>
struct FromValue<PerCell<T>> {
  static HintedResult<PerCell<T>> from_value(Value v);
};
template <class T>
struct IntoValue<PerCell<T>> {
  static Value into_value(PerCell<T> v);
};

// The inset and the stroke fold side by side when both are plain values; otherwise the inner
// setting wins whole.
InsetPerCell fold_inset_per_cell(InsetPerCell inner, InsetPerCell outer);
StrokePerCell fold_stroke_per_cell(StrokePerCell inner, StrokePerCell outer);

}  // namespace runel

namespace runel {

// The children of grids and tables, cast from content: a header, a footer, or an item (a line or a
// cell, any other content becoming the body of a new cell). Each family refuses the other's parts,
// and items refuse headers and footers, which cannot nest. The element is kept packed.
#define RUNEL_GRID_PART(Name)                                              \
  struct Name {                                                            \
    Content content;                                                       \
    void hash(StableHasher& h) const { content.hash(h); }                  \
    std::string debug() const;                                             \
    friend bool operator==(const Name&, const Name&) = default;            \
  };                                                                       \
  template <>                                                              \
  struct Reflect<Name> {                                                   \
    static CastInfo input() { return Reflect<Content>::input(); }          \
    static CastInfo output() { return input(); }                           \
    static bool castable(const Value& v) { return Reflect<Content>::castable(v); } \
  };                                                                       \
  template <>                                                              \
  struct FromValue<Name> {                                                 \
    static HintedResult<Name> from_value(Value v);                         \
  };                                                                       \
  template <>                                                              \
  struct IntoValue<Name> {                                                 \
    static Value into_value(Name v) { return Value(std::move(v.content)); } \
  };
RUNEL_GRID_PART(GridItem)
RUNEL_GRID_PART(GridChild)
RUNEL_GRID_PART(TableItem)
RUNEL_GRID_PART(TableChild)
#undef RUNEL_GRID_PART

}  // namespace runel
