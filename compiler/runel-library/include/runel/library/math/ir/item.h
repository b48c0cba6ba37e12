// MathItem: one entry of a resolved equation, the intermediate form between the equation's content
// and its laid-out fragments; with its properties, the component kinds and their payloads, and the
// stretch request of a glyph.
//
// An item owns its payload and every child item: each composite kind sits behind one heap record,
// so an item stays small and moves cheaply. A shared fenced body is a single-threaded counted
// list. The style chains and content references inside items point into the resolver's arenas and
// the realised equation, which outlive the items. Items are built and read on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/em.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/library/math/math_size.h"
#include "runel/syntax/span.h"
#include "runel/utils/math_class.h"
#include "runel/utils/shared_string.h"

namespace runel {

struct Tag;
struct MathCancelItem;
struct MathTableItem;
class MathItem;

// Frees the payloads whose definitions are heavy to include (a frame tag, a table, a cancel line),
// so that this header need not see them.
struct ItemDelete {
  void operator()(Tag* tag) const;
  void operator()(MathTableItem* table) const;
  void operator()(MathCancelItem* cancel) const;
};

// Where attachments above and below go: never as limits, only in display size, always.
enum class MathLimits : uint8_t { Never = 0, Display = 1, Always = 2 };

struct MathProperties {
  std::optional<Em> lspace;
  std::optional<Em> rspace;
  Span span = Span::detached();
  bool cramped = false;
  // Takes no part in its neighbours' spacing and scans (a placed element).
  bool ignorant = false;
  // A source space next to it stays where no automatic spacing applies.
  bool spaced = false;
  // Starts an even alignment column: layout leaves out `lspace`.
  bool drop_lspace = false;
  MathLimits limits = MathLimits::Never;
  MathSize size = MathSize::Text;
  // Absent until decided; read as normal where a class is needed.
  std::optional<MathClass> class_;

  // Cramped and size from the equation's style fields of `styles`, everything else unset.
  static MathProperties default_(StyleChain styles, Span span = Span::detached());
};

enum class StretchAxis : uint8_t { Horizontal, Vertical };

struct StretchInfo {
  // A pending relative size from a stretch element, folded in by `Stretch::resolve`.
  std::optional<Rel<Abs>> modifier;
  // The author's size, unresolved.
  std::optional<Rel<Length>> requested;
  // The length to stretch to, filled in by the construct around the glyph.
  std::optional<Abs> target;
  // The text size at which `shortfall` is resolved; absent: the glyph's own.
  std::optional<Abs> font_size;
  Rel<Abs> relative = Rel<Abs>(Ratio::one());
  // How much shorter than the target the glyph may end up.
  Em shortfall;
  // Asked for (a stretch element, an lr group, a radical, a slash) rather than installed by default.
  bool explicit_ = false;

  // The default request of an axis.
  static StretchInfo with_explicit(bool explicit_) {
    StretchInfo info;
    info.explicit_ = explicit_;
    return info;
  }
};

// One optional request per axis.
struct Stretch {
  std::optional<StretchInfo> horizontal;
  std::optional<StretchInfo> vertical;

  const std::optional<StretchInfo>& axis(StretchAxis axis) const {
    return axis == StretchAxis::Horizontal ? horizontal : vertical;
  }
  std::optional<StretchInfo>& axis(StretchAxis axis) { return axis == StretchAxis::Horizontal ? horizontal : vertical; }

  bool is_explicit(StretchAxis axis) const;
  // The author's request; none where it is exactly 100 % with both lengths 0.
  std::optional<Rel<Length>> resolve_requested(StretchAxis axis) const;
  // The axis's request with the modifier folded into `relative`: over a target the modifier
  // replaces it, else it scales it (a non-finite product counts as 0).
  std::optional<StretchInfo> resolve(StretchAxis axis) const;
};

struct GlyphItem {
  // One grapheme cluster.
  SharedString text;
  Stretch stretch;
  // Absent for an ordinary glyph; false for a middle delimiter not yet claimed by an lr group,
  // true once one has claimed it.
  std::optional<bool> mid;
  // The accent layout asks for the flattened accent form.
  bool flac = false;
};

// The body of a fenced component: an item of its own, or an element of a list that several fenced
// components share (an lr group across lines). The shared list is counted by its holders and freed
// with the last one.
class FencedBody {
 public:
  static FencedBody owned(MathItem item);
  // `index` must lie within the list.
  static FencedBody shared(std::shared_ptr<std::vector<MathItem>> items, size_t index);

  const MathItem& get() const;
  MathItem& get_mut();

 private:
  std::variant<std::unique_ptr<MathItem>, std::pair<std::shared_ptr<std::vector<MathItem>>, size_t>> m_body;
};

// The payload records of the composite kinds, in their order in `MathKind`.
struct MathGroupItem {
  std::vector<MathItem> items;
};
struct MathLinesItem {
  std::vector<std::vector<MathItem>> rows;
  bool center_on_axis = false;
};
struct MathRadicalItem;
struct MathFencedItem;
struct MathFractionItem;
struct MathSkewedFractionItem;
struct MathScriptsItem;
struct MathAccentItem;
struct MathLineItem;
struct MathPrimesItem {
  uint64_t count = 0;
};
struct MathTextItem {
  Locator locator;
  SharedString text;
};
struct MathNumberItem {
  SharedString text;
};
struct MathBoxItem {
  Locator locator;
  Content elem;
};
struct MathHtmlItem;
struct MathExternalItem {
  Locator locator;
  Content content;
};

// What a component is. Every payload but the number's text is one heap record.
using MathKind =
    std::variant<std::unique_ptr<MathGroupItem>, std::unique_ptr<MathLinesItem>, std::unique_ptr<MathRadicalItem>,
                 std::unique_ptr<MathFencedItem>, std::unique_ptr<MathFractionItem>, std::unique_ptr<MathSkewedFractionItem>,
                 std::unique_ptr<MathTableItem, ItemDelete>, std::unique_ptr<MathScriptsItem>, std::unique_ptr<MathAccentItem>,
                 std::unique_ptr<MathCancelItem, ItemDelete>, std::unique_ptr<MathLineItem>, std::unique_ptr<MathPrimesItem>,
                 std::unique_ptr<MathTextItem>, std::unique_ptr<MathNumberItem>, std::unique_ptr<GlyphItem>,
                 std::unique_ptr<MathBoxItem>, std::unique_ptr<MathHtmlItem>, std::unique_ptr<MathExternalItem>>;

enum class MathKindTag : uint8_t {
  Group,
  Lines,
  Radical,
  Fenced,
  Fraction,
  SkewedFraction,
  Table,
  Scripts,
  Accent,
  Cancel,
  Line,
  Primes,
  Text,
  Number,
  Glyph,
  Box,
  Html,
  External,
};

static_assert(sizeof(MathKind) <= 16, "a kind is one pointer and its tag");

struct MathComponent {
  MathProperties props;
  MathKind kind;
  StyleChain styles;

  MathKindTag tag() const { return static_cast<MathKindTag>(kind.index()); }
};

struct MathSpacing {
  Length amount;
  // The resolved text size where the spacing stood.
  Abs font_size;
  bool weak = false;

  // The absolute part plus the em part at `font_size`, a non-finite product counting as 0.
  Abs width() const;
};

class MathItem {
 public:
  enum class Kind : uint8_t { Component, Spacing, Space, Tag, Linebreak, AlignPoint };
  struct SpaceMark {};
  struct LinebreakMark {};
  struct AlignPointMark {};

  explicit MathItem(MathComponent component);
  explicit MathItem(MathSpacing spacing);
  static MathItem space();
  static MathItem tag(Tag tag);
  // Only in the resolver's working list and in rows before multi-line processing.
  static MathItem linebreak();
  static MathItem align_point();

  MathItem(MathItem&&) noexcept;
  MathItem& operator=(MathItem&&) noexcept;
  ~MathItem();

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  const MathComponent* component() const { return std::get_if<MathComponent>(&m_repr); }
  MathComponent* component() { return std::get_if<MathComponent>(&m_repr); }
  const MathSpacing* spacing() const { return std::get_if<MathSpacing>(&m_repr); }
  const Tag* tag() const;

  // The class a parent takes from this child: a component's own (maybe absent), `Space` for
  // spacing and spaces, `Special` for anything else.
  std::optional<MathClass> class_for_parent() const;

  // One item yields itself unchanged; any other number a group of them.
  static MathItem from_items(std::vector<MathItem> items, StyleChain styles);
  static MathItem accent(MathItem base, MathItem accent, uint8_t position, bool dotless, bool enclosing,
                         StyleChain styles);
  static MathItem fenced(std::optional<MathItem> open, std::optional<MathItem> close, FencedBody body, bool balanced,
                         StyleChain styles, Span span);
  static MathItem scripts(MathItem base, std::optional<MathItem> t, std::optional<MathItem> b,
                          std::optional<MathItem> tl, std::optional<MathItem> bl, std::optional<MathItem> tr,
                          std::optional<MathItem> br, StyleChain styles);
  // Ignorant exactly for a placed element; spaced.
  static MathItem external(Content content, StyleChain styles, Locator locator);
  static MathItem boxed(Content box, StyleChain styles, Locator locator);
  static MathItem line(MathItem body, uint8_t position, StyleChain styles, Span span);

 private:
  using Repr = std::variant<MathComponent, MathSpacing, SpaceMark, std::unique_ptr<Tag, ItemDelete>, LinebreakMark, AlignPointMark>;
  explicit MathItem(Repr repr);

  Repr m_repr;
};

static_assert(sizeof(MathItem) <= 96, "an item stays small: composite payloads live behind one record");

struct MathRadicalItem {
  MathItem radicand;
  MathItem sign;
  std::optional<MathItem> index;
};
struct MathFencedItem {
  std::optional<MathItem> open;
  std::optional<MathItem> close;
  FencedBody body;
  bool balanced = false;
};
struct MathFractionItem {
  MathItem num;
  MathItem denom;
  // Resolved at the fraction's text size by its layout.
  Em padding;
  // False for binomials.
  bool line = true;
};
struct MathSkewedFractionItem {
  MathItem num;
  MathItem denom;
  MathItem slash;
};
struct MathScriptsItem {
  MathItem base;
  std::optional<MathItem> t, b, tl, bl, tr, br;
};
struct MathAccentItem {
  MathItem base;
  MathItem accent;
  // 0 above the base, 1 below it.
  uint8_t position = 0;
  bool dotless = false;
  // Over- and under-delimiters rather than accents.
  bool enclosing = false;
};
struct MathLineItem {
  MathItem body;
  // 0 over the body, 1 under it.
  uint8_t position = 0;
};
struct MathHtmlItem {
  std::optional<MathItem> body;
  Content elem;
};

}  // namespace runel
