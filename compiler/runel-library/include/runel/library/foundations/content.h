// Content: the document value, a three-word handle onto a shared box that holds one element.
//
// A box is a ContentHeader (location, lifecycle bits, label, cached hash of the fields, reference
// count) followed by the element's record of stored fields, in one allocation. The handle is the
// box, the element's descriptor and the span the content came from; the span belongs to the handle,
// so two handles to one box may carry different spans. A moved-from handle is the empty content.
//
// Copying a handle is one atomic increment and handles may be copied and released from any thread.
// A box is changed only while one handle holds it: every change goes through `header_mut` or the
// typed writing view of Packed<E>, which copy a shared box first (copy on write). Nested content is
// always shared, never copied. The element-specific parts (release, copy, hash, equality, fields)
// are reached through the descriptor; this header knows none of them.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/location.h"
#include "runel/syntax/span.h"
#include "runel/utils/bitset.h"
#include "runel/utils/hash.h"
#include "runel/utils/hash_lock.h"
#include "runel/utils/ref_count.h"
#include "runel/utils/relocatable.h"

namespace runel {

struct ContentVtable;

namespace detail {
extern const char g_element_anchor;
}  // namespace detail

// An element's record as hashes write it: its offset from a fixed object of the program, where
// its address moves from run to run. Equal content then hashes alike in every run of a build,
// and so do the runs that content hashes cut a sequence into, which decide what an edit reuses.
inline uint64_t element_word(const ContentVtable& vtable) {
  return reinterpret_cast<uintptr_t>(&vtable) - reinterpret_cast<uintptr_t>(&detail::g_element_anchor);
}
class Alignment;
enum class ArtifactKind : uint8_t;
struct Length;
template <class T>
struct Rel;
template <class T>
struct Sides;
class Element;
class Context;
class Recipe;
class Style;
class Styles;
struct Engine;
struct Destination;

// The number of a show recipe in a chain: 1 for the outermost.
using RecipeIndex = uint64_t;

// A box's location, where the hash 0 stands for none: 16 bytes, where an optional location takes
// 32 (its 128-bit value is 16-aligned). Locations are 128-bit hashes, so 0 is never a real one.
class BoxLocation {
 public:
  BoxLocation() = default;
  BoxLocation(Location location) : m_location(location) {}  // NOLINT: implicit by design

  bool has_value() const { return m_location.raw() != 0; }
  explicit operator bool() const { return has_value(); }
  const Location& operator*() const { return m_location; }
  const Location* operator->() const { return &m_location; }
  operator std::optional<Location>() const {  // NOLINT: reads as the optional it stands for
    if (!has_value()) return std::nullopt;
    return m_location;
  }

  friend bool operator==(const BoxLocation& a, Location b) { return a.has_value() && *a == b; }

 private:
  Location m_location{0};
};

// A box's label, where the name 0, which no interned name has, stands for none: 8 bytes, where an
// optional label takes 16.
class BoxLabel {
 public:
  BoxLabel() = default;
  BoxLabel(Label label) : m_label(label) {}  // NOLINT: implicit by design

  bool has_value() const { return m_label.name().raw() != 0; }
  explicit operator bool() const { return has_value(); }
  const Label& operator*() const { return m_label; }
  const Label* operator->() const { return &m_label; }
  operator std::optional<Label>() const {  // NOLINT: reads as the optional it stands for
    if (!has_value()) return std::nullopt;
    return m_label;
  }

  friend bool operator==(const BoxLabel& a, Label b) { return a.has_value() && *a == b; }

 private:
  Label m_label = std::bit_cast<Label>(uint64_t{0});
};

// What every box begins with: 64 bytes, ordered so that no field needs padding.
struct ContentHeader {
  BoxLocation location;
  // The hash of the element's fields, 0 until computed; the header takes no part in it.
  HashLock hash;
  // Bit 0: prepared by realization; bit n: guarded against the show recipe with index n. Bits
  // below 64 live inline.
  SmallBitSet lifecycle;
  BoxLabel label;
  RefCount refs;

  ContentHeader() = default;
  // Everything but the count, which starts at 1 in the copy.
  ContentHeader(const ContentHeader& other)
      : location(other.location), hash(other.hash), lifecycle(other.lifecycle), label(other.label) {}
  ContentHeader& operator=(const ContentHeader&) = delete;
};

// Every element instance carries one: its size weighs on documents of many pages.
static_assert(sizeof(ContentHeader) <= 64);

namespace content_detail {
// The box of the shared empty content, null until it is first made, and its descriptor, written
// before the box is published. Read through the compiler's atomic builtins, so that the handle
// operations below stay inline.
extern ContentHeader* g_empty_box;
extern const ContentVtable* g_empty_vtable;
}  // namespace content_detail

class Content {
 public:
  // A new handle onto the one shared empty sequence.
  Content();
  static Content empty() { return Content(); }

  // Inline: handles are copied, moved and dropped on every path through realization and layout.
  Content(const Content& other) : m_box(other.m_box), m_vtable(other.m_vtable), m_span(other.m_span) { retain(); }
  Content(Content&& other) noexcept : m_box(other.m_box), m_vtable(other.m_vtable), m_span(other.m_span) {
    other.become_empty();
  }
  Content& operator=(const Content& other) {
    if (this == &other) return *this;
    other.retain();
    release();
    m_box = other.m_box;
    m_vtable = other.m_vtable;
    m_span = other.m_span;
    return *this;
  }
  Content& operator=(Content&& other) noexcept {
    if (this == &other) return *this;
    release();
    m_box = other.m_box;
    m_vtable = other.m_vtable;
    m_span = other.m_span;
    other.become_empty();
    return *this;
  }
  ~Content() { release(); }

  Element elem() const;
  const ContentVtable& vtable() const { return *m_vtable; }
  // Whether the content is an instance of the element type E.
  template <class E>
  bool is() const {
    return m_vtable == &E::vtable();
  }

  Span span() const { return m_span; }
  void set_span(Span span) { m_span = span; }
  // The content, given `span` when its own is detached.
  Content spanned(Span span) &&;

  const ContentHeader& header() const { return *m_box; }
  // The header for writing, after making this handle the only one onto its box. The cached hash is
  // kept: it covers the fields only.
  ContentHeader& header_mut();

  void set_label(Label label) { header_mut().label = label; }
  Content labelled(Label label) &&;
  void set_location(Location location) { header_mut().location = location; }
  Content located(Location location) &&;
  void mark_prepared() { header_mut().lifecycle.insert(0); }
  bool is_prepared() const { return m_box->lifecycle.contains(0); }
  // Recipe indices start at 1; bit 0 is the prepared flag.
  Content guarded(RecipeIndex recipe) &&;
  bool is_guarded(RecipeIndex recipe) const { return m_box->lifecycle.contains(recipe); }

  // The content with the styles around it: merged into a styled content, in front of the styles
  // it has, else in a new styled content. An empty list changes nothing.
  Content styled_with_map(Styles styles) &&;
  void style_in_place(Styles styles);
  // The same with one entry.
  Content styled_with_property(Style style) &&;
  // A recipe without selector applies to the content at once; one with a selector is attached.
  SourceResult<Content> styled_with_recipe(Engine& engine, Context& context, Recipe recipe) &&;
  // The content with an alignment property around it.
  Content aligned(Alignment alignment) &&;
  // The content strongly emphasized; the wrapper reports the content's span.
  Content strong() &&;
  // The content with this padding at its sides; the wrapper reports the content's span.
  Content padded(Sides<Rel<Length>> padding) &&;
  // The content marked as an artifact of this kind, which tagged output leaves out of the
  // structure; the wrapper reports the content's span.
  Content artifact(ArtifactKind kind) &&;
  // The content as a link to the destination, in a link marker with the destination's
  // alternative text; the marker reports the content's span.
  Content linked(const Destination& dest, std::optional<SharedString> alt) &&;

  // One content from a series: the empty content for none, the content itself for one, else a
  // new sequence of them.
  static Content sequence(std::vector<Content> children);
  // Joins two contents, flattening only the top level of sequences: a uniquely held sequence on
  // the left grows in place, a sequence on the right is copied before it changes.
  friend Content operator+(Content a, const Content& b);
  Content& operator+=(const Content& other);
  // `count` handles onto this one box, as one content.
  Content repeat(uint64_t count) const;

  bool ptr_eq(const Content& other) const { return m_box == other.m_box; }
  // The hash of the element's fields, from the box's cache when it holds one.
  u128 elem_hash() const;
  // The element kind, label, location, lifecycle bits, field hash and span.
  void hash(StableHasher& h) const;

  // The element's debug text.
  std::string debug() const;

  // Same element kind and equal fields; header and span take no part.
  friend bool operator==(const Content& a, const Content& b);

  // For the typed views and the descriptors' entries: the box, whose element record follows the
  // header.
  const ContentHeader* raw_box() const { return m_box; }
  // The box for changing its fields: unique first, cached hash reset.
  ContentHeader* raw_box_mut();
  // Takes over a fresh box with one reference; packing builds them.
  static Content from_raw(ContentHeader* box, const ContentVtable& vtable, Span span = Span::detached());

 private:
  Content(ContentHeader* box, const ContentVtable* vtable, Span span) : m_box(box), m_vtable(vtable), m_span(span) {}
  // The empty box never dies, so its handles skip the count, which stays above 1: moving from a
  // content leaves it for free, and writing to it copies it first. Read relaxed: a thread that
  // holds the empty box learnt of it after it was stored.
  bool holds_empty_box() const { return m_box == __atomic_load_n(&content_detail::g_empty_box, __ATOMIC_RELAXED); }
  void retain() const {
    if (!holds_empty_box()) m_box->refs.retain();
  }
  void release() {
    if (!holds_empty_box() && m_box->refs.release()) drop();
  }
  // Frees the box after its last release.
  void drop();
  // Points this handle at the shared empty content, which takes no count.
  void become_empty() {
    // Once the box is published, two loads find it.
    ContentHeader* box = __atomic_load_n(&content_detail::g_empty_box, __ATOMIC_ACQUIRE);
    if (box == nullptr) [[unlikely]] {
      become_first_empty();
      return;
    }
    m_box = box;
    m_vtable = content_detail::g_empty_vtable;
    m_span = Span::detached();
  }
  // The same, making the shared empty content first.
  void become_first_empty();

  ContentHeader* m_box;
  const ContentVtable* m_vtable;
  Span m_span;
};

template <>
inline constexpr bool kTriviallyRelocatable<Content> = true;

static_assert(sizeof(Content) == 24);

}  // namespace runel
