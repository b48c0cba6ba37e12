// Styles and StyleChain: set and show rules as data, and the chain that element fields resolve
// through.
//
// A Styles list holds style entries outermost first; each entry caches its own 128-bit hash, so a
// list hashes through sixteen bytes per entry however large the values are. A StyleChain links the
// lists of all content around the current point, innermost first, and owns nothing: each link
// borrows a list and the next link outwards, so extending a chain copies nothing. Chains live in
// their maker's frame; copy them freely, never store them.
//
// Each link also sums up itself and all links outwards: a 31-bit filter of the element fields their
// properties set, and whether they hold any recipe. Most field reads find nothing in the chain and
// most elements meet no show rule, and both then end at the innermost link.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "runel/library/foundations/block.h"
#include "runel/library/foundations/content.h"
#include "runel/syntax/span.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash_lock.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_vec.h"

namespace runel {

struct ContentVtable;
class Recipe;
class StyleChain;

// Field `field` of `element` has `value`.
struct Property {
  Block value;
  const ContentVtable* element;
  Span span;
  // The index into the element's field list; 255 is the label; ids past the list are internal.
  uint8_t field;
  bool liftable = false;
  bool outside = false;

  Property(const ContentVtable& element, uint8_t field, Block value, Span span = Span::detached())
      : value(std::move(value)), element(&element), span(span), field(field) {}
  template <class T>
  static Property make(const ContentVtable& element, uint8_t field, T value) {
    return Property(element, field, Block::make(std::move(value)));
  }
};

// Marks content that the recipe with this index produced.
struct Revocation {
  RecipeIndex index;
};

// A shared show recipe; copies share it, changes copy it first.
class RecipeRef {
 public:
  explicit RecipeRef(Recipe recipe);
  RecipeRef(const RecipeRef& other);
  RecipeRef(RecipeRef&& other) noexcept;
  RecipeRef& operator=(const RecipeRef& other);
  RecipeRef& operator=(RecipeRef&& other) noexcept;
  ~RecipeRef();

  const Recipe& get() const;
  const Recipe* operator->() const { return &get(); }
  Recipe& make_mut();

 private:
  Arc<Recipe> m_recipe;
};

class Style {
 public:
  enum class Kind : uint8_t { Property, Recipe, Revocation };

  Style(Property property);      // NOLINT: a property is a style
  Style(Recipe recipe);          // NOLINT: so is a recipe
  Style(Revocation revocation);  // NOLINT: and a revocation
  // Out of line, so that the variant's copy, move and destroy code is built in one unit, not in
  // every unit that includes this header.
  Style(const Style& other);
  Style(Style&& other) noexcept;
  Style& operator=(const Style& other);
  Style& operator=(Style&& other) noexcept;
  ~Style();

  Kind kind() const { return static_cast<Kind>(m_v.index()); }
  const Property* property() const { return std::get_if<Property>(&m_v); }
  Property* property_mut() { return std::get_if<Property>(&m_v); }
  const Recipe* recipe() const;
  Recipe* recipe_mut();
  const Revocation* revocation() const { return std::get_if<Revocation>(&m_v); }

  // The variant number, then what that variant holds.
  void hash(StableHasher& h) const;
  // "Set(heading.level: 1)", "Show(..)", "RecipeIndex(3)".
  std::string debug() const;

 private:
  std::variant<Property, RecipeRef, Revocation> m_v;
};

// A list entry: the style and its hash, computed on first demand.
class HashedStyle {
 public:
  explicit HashedStyle(Style style) : m_style(std::move(style)) {}

  const Style& style() const { return m_style; }
  Style& style_mut() {
    m_hash.reset();
    return m_style;
  }
  // The cached read inline: chains are hashed entry by entry on every layout key.
  u128 hash128() const {
    const u128 cached = m_hash.load();
    return cached != 0 ? cached : compute_hash128();
  }

 private:
  u128 compute_hash128() const;

  HashLock m_hash;
  Style m_style;
};

class Styles {
 public:
  Styles() = default;
  static Styles from(Style style);
  static Styles from_entries(SharedVec<HashedStyle> entries) { return Styles(std::move(entries)); }

  size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  std::span<const HashedStyle> entries() const { return m_entries.as_slice(); }
  bool ptr_eq(const Styles& other) const { return m_entries.ptr_eq(other.m_entries); }

  // Adds an entry inside all others.
  void push(Style style) { m_entries.push(HashedStyle(std::move(style))); }
  // Puts `outer`'s entries in front of this list's own.
  void apply(Styles outer);
  // Puts one new entry in front of all others.
  void apply_one(Style outer);
  // Marks every property and recipe as coming from outside the content being laid out.
  Styles outside() &&;
  // Marks every property as one that may be lifted to the root of a page run.
  Styles liftable() &&;
  // Gives every property this span; recipes keep theirs.
  Styles spanned(Span span) &&;
  // What a run of children may lift to the root of their page run: the outside properties and
  // recipes of `initial` as they are, and of those the children's shared chain adds on top only the
  // outside properties that are also liftable.
  static Styles root(std::span<const std::pair<const Content*, StyleChain>> children, StyleChain initial);

  // The entry count, then each entry's cached hash.
  void hash(StableHasher& h) const;
  // "[Set(..), Show(..)]".
  std::string debug() const;

  // Lists are never equal, not even to themselves; identity is what callers compare.
  friend bool operator==(const Styles&, const Styles&) { return false; }

 private:
  explicit Styles(SharedVec<HashedStyle> entries) : m_entries(std::move(entries)) {}
  template <class F>
  Styles map_entries(F&& change) &&;

  SharedVec<HashedStyle> m_entries;
};

template <>
inline constexpr bool kTriviallyRelocatable<Styles> = true;

class StyleChain {
 public:
  // The empty chain: one link without entries.
  StyleChain() = default;
  // A chain of one link onto the list, which must outlive the chain.
  explicit StyleChain(const Styles& styles) { set_head(styles.entries()); }
  explicit StyleChain(Styles&&) = delete;
  // This chain with `styles` as a new innermost link, unless the list is empty. The new link
  // points at this one, so chaining onto a temporary or a temporary list would dangle and is
  // refused; name the outer chain in the frame that uses the inner one.
  StyleChain chain(const Styles& styles) const&;
  StyleChain chain(const Styles&) const&& = delete;
  StyleChain chain(Styles&&) const& = delete;

  std::span<const HashedStyle> head() const { return {m_head, m_size}; }
  const StyleChain* tail() const { return m_tail; }
  // The number of links, this one included.
  size_t depth() const;
  // The same link: the same borrowed entries and the same next link.
  bool same_link(const StyleChain& other) const {
    return m_head == other.m_head && m_size == other.m_size && m_tail == other.m_tail;
  }
  // Whether this link or one outwards holds a recipe.
  bool has_recipes() const { return (m_summary & kRecipeBit) != 0; }

  // Calls `visit` on every entry, innermost first, until it answers true.
  template <class F>
  void walk(F&& visit) const;
  // Calls `visit` on every recipe entry, innermost first, until it answers true.
  template <class F>
  void walk_recipes(F&& visit) const;
  // The number of recipe entries.
  size_t count_recipes() const;
  // The innermost property of the element's field.
  const Property* find(const ContentVtable& element, uint8_t field) const {
    if ((m_summary & field_bit(element, field)) == 0) return nullptr;
    return find_in_links(element, field);
  }
  // The innermost value of the element's field; a value of another type than T is fatal.
  template <class T>
  const T* find_value(const ContentVtable& element, uint8_t field) const;
  // A copy of the innermost value, or none.
  template <class T>
  std::optional<T> find_copy(const ContentVtable& element, uint8_t field) const {
    if (const T* value = find_value<T>(element, field)) return *value;
    return std::nullopt;
  }
  // Every value of the field folded innermost first, then onto `default_`.
  template <class T, class Fold>
  T get_folded(const ContentVtable& element, uint8_t field, T default_, Fold&& fold) const;

  // The deepest chain that the chains of all pairs end with, by link identity; introspection tags
  // take no part. None when only tags (or nothing) are left.
  static std::optional<StyleChain> trunk_from_pairs(std::span<const std::pair<const Content*, StyleChain>> pairs);

  // Every entry of the chain, outermost first.
  Styles to_map() const;
  // The entries of all but the outermost `len` links, outermost first.
  Styles suffix(size_t len) const;

 private:
  static constexpr uint32_t kRecipeBit = 1;
  // The filter bit of an element field: one of the 31 above the recipe bit, picked by a
  // multiplicative hash.
  static uint32_t field_bit(const ContentVtable& element, uint8_t field) {
    uint64_t key = ((reinterpret_cast<uintptr_t>(&element) >> 3) * 0x9E3779B97F4A7C15u + field) * 0xD6E8FEB86659FD93u;
    return uint32_t{2} << (((key >> 32) * 31) >> 32);
  }
  // Makes `entries` this link's own, on top of the summaries of the tail.
  void set_head(std::span<const HashedStyle> entries);
  const Property* find_in_links(const ContentVtable& element, uint8_t field) const;

  const HashedStyle* m_head = nullptr;
  const StyleChain* m_tail = nullptr;
  uint32_t m_size = 0;
  uint32_t m_summary = 0;
};

static_assert(sizeof(StyleChain) == 3 * sizeof(void*));

// Stops the process: a property holds a value of another type than its field reads.
[[noreturn]] void block_wrong_type(const ContentVtable& element, uint8_t field, const Block& value);

template <class F>
void StyleChain::walk(F&& visit) const {
  for (const StyleChain* link = this; link; link = link->m_tail) {
    for (size_t i = link->m_size; i-- > 0;) {
      if (visit(link->m_head[i])) return;
    }
  }
}

template <class F>
void StyleChain::walk_recipes(F&& visit) const {
  for (const StyleChain* link = this; link && (link->m_summary & kRecipeBit) != 0; link = link->m_tail) {
    for (size_t i = link->m_size; i-- > 0;) {
      if (link->m_head[i].style().kind() == Style::Kind::Recipe && visit(link->m_head[i])) return;
    }
  }
}

template <class T>
const T* StyleChain::find_value(const ContentVtable& element, uint8_t field) const {
  const Property* property = find(element, field);
  if (!property) return nullptr;
  const T* value = property->value.downcast<T>();
  if (!value) block_wrong_type(*property->element, field, property->value);
  return value;
}

template <class T, class Fold>
T StyleChain::get_folded(const ContentVtable& element, uint8_t field, T default_, Fold&& fold) const {
  const uint32_t bit = field_bit(element, field);
  std::optional<T> acc;
  for (const StyleChain* link = this; link && (link->m_summary & bit) != 0; link = link->m_tail) {
    for (size_t i = link->m_size; i-- > 0;) {
      const Property* property = link->m_head[i].style().property();
      if (!property || property->element != &element || property->field != field) continue;
      const T* value = property->value.downcast<T>();
      if (!value) block_wrong_type(*property->element, field, property->value);
      acc = acc ? fold(std::move(*acc), T(*value)) : T(*value);
    }
  }
  if (!acc) return default_;
  return fold(std::move(*acc), std::move(default_));
}

}  // namespace runel
