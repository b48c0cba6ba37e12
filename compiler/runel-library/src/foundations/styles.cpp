/*
 * Stores the styles that apply to content and answers lookups through nested scopes of them. A
 * Styles list keeps its entries outermost first. A StyleChain borrows such lists: chain() makes a
 * link for an inner list whose tail points at the outer chain, so the outer link and the list must
 * both outlive the result. Lookups run from the innermost entry outwards, and a bit summary in
 * each link ends them early. suffix() and to_map() flatten links back into a list, and
 * Styles::root() uses that together with the entries' hashes to choose the styles for a whole set
 * of children.
 */
#include "runel/library/foundations/styles.h"

#include <algorithm>

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/recipe.h"
#include "runel/library/foundations/value_hash.h"
#include "runel/library/introspection/tag.h"
#include "runel/utils/fatal.h"

namespace runel {

RecipeRef::RecipeRef(Recipe recipe) : m_recipe(Arc<Recipe>::make(std::move(recipe))) {}
RecipeRef::RecipeRef(const RecipeRef& other) = default;
RecipeRef::RecipeRef(RecipeRef&& other) noexcept = default;
RecipeRef& RecipeRef::operator=(const RecipeRef& other) = default;
RecipeRef& RecipeRef::operator=(RecipeRef&& other) noexcept = default;
RecipeRef::~RecipeRef() = default;
const Recipe& RecipeRef::get() const { return *m_recipe; }
Recipe& RecipeRef::make_mut() { return m_recipe.make_mut(); }

Style::Style(Property property) : m_v(std::move(property)) {}
Style::Style(Recipe recipe) : m_v(RecipeRef(std::move(recipe))) {}
Style::Style(Revocation revocation) : m_v(revocation) {}
Style::Style(const Style& other) = default;
Style::Style(Style&& other) noexcept = default;
Style& Style::operator=(const Style& other) = default;
Style& Style::operator=(Style&& other) noexcept = default;
Style::~Style() = default;

const Recipe* Style::recipe() const {
  const RecipeRef* shared = std::get_if<RecipeRef>(&m_v);
  return shared ? &shared->get() : nullptr;
}

Recipe* Style::recipe_mut() {
  RecipeRef* shared = std::get_if<RecipeRef>(&m_v);
  return shared ? &shared->make_mut() : nullptr;
}

void Style::hash(StableHasher& h) const {
  // The index of the alternative goes in first, which keeps a property, a recipe and a revocation
  // apart even if the words after it agree.
  h.write_usize(m_v.index());
  if (const Property* property = this->property()) {
    h.write_usize(element_word(*property->element));
    h.write_u8(property->field);
    property->value.hash(h);
    // The span and both flags are part of the identity, so two settings of one field to the same
    // value hash differently when their spans differ. The prefix comparison in root() sees them as
    // different entries.
    h.write_u64(property->span.raw());
    h.write_u8(property->liftable ? 1 : 0);
    h.write_u8(property->outside ? 1 : 0);
  } else if (const Recipe* recipe = this->recipe()) {
    recipe->hash(h);
  } else {
    h.write_usize(revocation()->index);
  }
}

namespace {

// Ids past the field list are the element's internal fields.
std::string_view field_label(const ContentVtable& element, uint8_t field) {
  return element.field_name(field).value_or("internal");
}

}  // namespace

std::string Style::debug() const {
  if (const Property* property = this->property()) {
    std::string out = "Set(";
    out += property->element->name;
    out += ".";
    out += field_label(*property->element, property->field);
    out += ": ";
    out += property->value.debug();
    out += ")";
    return out;
  }
  if (const Recipe* recipe = this->recipe()) return recipe->debug();
  return "RecipeIndex(" + std::to_string(revocation()->index) + ")";
}

u128 HashedStyle::compute_hash128() const {
  return m_hash.get_or_insert_with([&] { return ::runel::hash128(m_style); });
}

Styles Styles::from(Style style) {
  SharedVec<HashedStyle> entries;
  // Most such lists stay one entry long for as long as the content they style lives (at 1,000
  // sections, 0.85 MB of the peak was the three more a push would make room for).
  entries.reserve(1);
  entries.push(HashedStyle(std::move(style)));
  return Styles(std::move(entries));
}

// Puts outer in front, since lists run outermost first: [c] with outer [a, b] becomes [a, b, c].
// If either list is empty, the other one is the result and nothing is joined.
void Styles::apply(Styles outer) {
  if (outer.empty()) return;
  if (empty()) {
    *this = std::move(outer);
    return;
  }
  SharedVec<HashedStyle> joined = std::move(outer.m_entries);
  joined.reserve(joined.size() + size());
  // Entries may be moved out only while nobody else holds this list; a shared list is copied from
  // and stays intact for its other holders.
  if (m_entries.is_unique()) {
    for (HashedStyle& entry : m_entries.make_mut()) joined.push(std::move(entry));
  } else {
    for (const HashedStyle& entry : m_entries) joined.push(entry);
  }
  m_entries = std::move(joined);
}

// Index 0 is the outermost position, the same place apply() gives a whole outer list.
void Styles::apply_one(Style outer) { m_entries.insert(0, HashedStyle(std::move(outer))); }

template <class F>
Styles Styles::map_entries(F&& change) && {
  if (empty()) return std::move(*this);
  for (HashedStyle& entry : m_entries.make_mut()) change(entry.style_mut());
  return std::move(*this);
}

Styles Styles::outside() && {
  return std::move(*this).map_entries([](Style& style) {
    if (Property* property = style.property_mut()) property->outside = true;
    // Recipes carry this flag too, whereas liftable() and spanned() change properties alone. A
    // revocation passes through all three unchanged.
    if (style.kind() == Style::Kind::Recipe) style.recipe_mut()->set_outside(true);
  });
}

Styles Styles::liftable() && {
  return std::move(*this).map_entries([](Style& style) {
    if (Property* property = style.property_mut()) property->liftable = true;
  });
}

Styles Styles::spanned(Span span) && {
  return std::move(*this).map_entries([span](Style& style) {
    if (Property* property = style.property_mut()) property->span = span;
  });
}

Styles Styles::root(std::span<const std::pair<const Content*, StyleChain>> children, StyleChain initial) {
  std::optional<StyleChain> trunk = StyleChain::trunk_from_pairs(children);
  Styles base = (trunk ? *trunk : initial).to_map();
  Styles shared = initial.to_map();
  // Length of the leading run that base shares with the initial styles. The first differing hash
  // ends it, even if later entries would match again.
  size_t common = 0;
  size_t limit = std::min(base.size(), shared.size());
  while (common < limit && base.m_entries[common].hash128() == shared.m_entries[common].hash128()) common++;
  SharedVec<HashedStyle> kept;
  for (size_t i = 0; i < base.size(); i++) {
    const Style& style = base.m_entries[i].style();
    bool keep = false;
    if (const Property* property = style.property()) {
      // Within the shared run the outside flag is enough; past it a property must be liftable as
      // well. With initial [a, b] and base [a, b, c], common is 2, so a and b need one flag and c
      // needs both.
      keep = property->outside && (i < common || property->liftable);
    } else if (const Recipe* recipe = style.recipe()) {
      keep = recipe->outside();
    }
    // A revocation matches neither branch above, so keep stays false and it is dropped.
    if (keep) kept.push(base.m_entries[i]);
  }
  return Styles(std::move(kept));
}

void Styles::hash(StableHasher& h) const { hash_styles(h, *this); }

std::string Styles::debug() const {
  std::string out = "[";
  for (size_t i = 0; i < size(); i++) {
    if (i > 0) out += ", ";
    out += m_entries[i].style().debug();
  }
  out += "]";
  return out;
}

// An empty list adds no link: the result is a plain copy of this chain. Otherwise the copy brings
// along the outer summary, and set_head() then replaces its head and size.
StyleChain StyleChain::chain(const Styles& styles) const& {
  if (styles.empty()) return *this;
  StyleChain inner = *this;
  inner.m_tail = this;
  inner.set_head(styles.entries());
  return inner;
}

// Adds bits to m_summary without clearing it, because the copy made in chain() already has the
// bits of the links further out. find_in_links() needs that union to be able to stop early.
void StyleChain::set_head(std::span<const HashedStyle> entries) {
  if (entries.size() > UINT32_MAX) fatal("a style list holds more entries than a chain can count");
  m_head = entries.data();
  m_size = static_cast<uint32_t>(entries.size());
  for (const HashedStyle& entry : entries) {
    const Style& style = entry.style();
    if (const Property* property = style.property()) {
      m_summary |= field_bit(*property->element, property->field);
    } else if (style.kind() == Style::Kind::Recipe) {
      m_summary |= kRecipeBit;
    }
  }
}

size_t StyleChain::count_recipes() const {
  size_t count = 0;
  walk_recipes([&](const HashedStyle&) {
    count++;
    return false;
  });
  return count;
}

size_t StyleChain::depth() const {
  size_t depth = 0;
  for (const StyleChain* link = this; link; link = link->m_tail) depth++;
  return depth;
}

const Property* StyleChain::find_in_links(const ContentVtable& element, uint8_t field) const {
  const uint32_t bit = field_bit(element, field);
  // The filter covers the link and all outwards, so a link without the bit ends the search.
  for (const StyleChain* link = this; link && (link->m_summary & bit) != 0; link = link->m_tail) {
    // The last entry of a link is its innermost, so walking backwards lets the nearest setting
    // win. A set bit merely admits the link; the element and field are still compared.
    for (size_t i = link->m_size; i-- > 0;) {
      const Property* property = link->m_head[i].style().property();
      if (property && property->element == &element && property->field == field) return property;
    }
  }
  return nullptr;
}

// Drops the len outermost links and flattens the rest: at depth 3 with len 1, the two innermost
// links remain. A len equal to or above the depth gives an empty list.
Styles StyleChain::suffix(size_t len) const {
  size_t depth = this->depth();
  size_t keep = depth - std::min(len, depth);
  SharedVec<HashedStyle> entries;
  // At its size: a paragraph's styles are kept as long as its content is.
  size_t count = 0;
  const StyleChain* link = this;
  for (size_t i = 0; i < keep; i++, link = link->m_tail) count += link->m_size;
  if (count != 0) entries.reserve(count);
  link = this;
  for (size_t i = 0; i < keep; i++, link = link->m_tail) {
    for (size_t j = link->m_size; j-- > 0;) entries.push(link->m_head[j]);
  }
  std::span<HashedStyle> outermost_first = entries.make_mut();
  std::reverse(outermost_first.begin(), outermost_first.end());
  return Styles::from_entries(std::move(entries));
}

Styles StyleChain::to_map() const { return suffix(0); }

// Finds the innermost link that the chains of all non-tag pairs share. The result has no value if
// there are no such pairs, and is an empty chain if they share no link.
std::optional<StyleChain> StyleChain::trunk_from_pairs(std::span<const std::pair<const Content*, StyleChain>> pairs) {
  std::optional<StyleChain> trunk;
  size_t depth = 0;
  for (const auto& [content, chain] : pairs) {
    if (is_tag(*content)) continue;
    if (!trunk) {
      trunk = chain;
      depth = chain.depth();
      continue;
    }
    if (depth == 0) continue;  // nothing is shared any more
    const StyleChain* mine = &*trunk;
    const StyleChain* theirs = &chain;
    size_t their_depth = chain.depth();
    // Shared links sit at the same distance from the outer end, so both pointers are first brought
    // to equal depth. With depths 4 and 2, mine moves out two links before the pairwise comparison
    // starts.
    for (; depth > their_depth; depth--) mine = mine->m_tail;
    for (; their_depth > depth; their_depth--) theirs = theirs->m_tail;
    while (mine && !mine->same_link(*theirs)) {
      mine = mine->m_tail;
      theirs = theirs->m_tail;
      depth--;
    }
    // When nothing is shared the trunk becomes an empty chain, for which depth() would return 1.
    // The local depth is 0 instead, and that is what makes later pairs skip the comparison.
    trunk = mine ? *mine : StyleChain();
    if (!mine) depth = 0;
  }
  return trunk;
}

void block_wrong_type(const ContentVtable& element, uint8_t field, const Block& value) {
  fatal("attempted to read a value of a different type than was written " + std::string(element.name) + "." +
        std::string(field_label(element, field)) + ": " + value.debug());
}

}  // namespace runel
