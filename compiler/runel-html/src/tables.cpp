/*
 * Expands the lists of attributes, elements and keywords into constant tables and answers lookups
 * in them. The tables refer to each other by position: an element holds row numbers of attributes,
 * and a keyword kind holds a range of keyword rows. Global attributes fill the first rows of the
 * attribute table. Name lookup is a binary search, so the global rows and the own list of each
 * element must be sorted by name.
 */
#include "runel/html/tables.h"

#include <algorithm>

namespace runel::html {

// A pointer, two positions and three bytes.
static_assert(sizeof(AttrKind) == 16);

namespace {

#define K(tag) AttrKind::simple(AttrKind::tag)
#define KW(start, end) AttrKind::keywords(start, end)
// The item must be declared earlier in the list, as the name kind_ plus item has to exist already;
// the same goes for ONE_OF and its variants_ array.
#define LIST(item, separator, shorthand) AttrKind::token_list(kind_##item, separator, shorthand)
#define ONE_OF(id) AttrKind::one_of(variants_##id)
#define RUNEL_HTML_KIND(id, kind) constexpr AttrKind kind_##id = kind;
#define RUNEL_HTML_UNION(id, ...) constexpr AttrKind variants_##id[] = {__VA_ARGS__};
#include "html_attributes.def"

// The element rows name their attributes by row id; the ids are only visible here.
namespace row_ids {

// Numbered by the same list that fills HTML_ATTRIBUTES, so an id equals its row. The byte type
// limits row_count to 255.
enum Row : uint8_t {
#define RUNEL_HTML_GLOBAL_ATTR(id, name, kind, docs) global_##id,
#define RUNEL_HTML_ATTR(id, name, kind, docs) id,
#include "html_attributes.def"
  row_count,
};
static_assert(row_count == HTML_ATTRIBUTE_COUNT);

// Behind a placeholder, so that an empty list is still an array.
#define RUNEL_HTML_ELEMENT(tag, docs, ...) constexpr uint8_t own_##tag[] = {0 __VA_OPT__(, ) __VA_ARGS__};
#include "html_elements.def"

}  // namespace row_ids

}  // namespace

constexpr AttrEntry HTML_ATTRIBUTES[HTML_ATTRIBUTE_COUNT] = {
#define RUNEL_HTML_GLOBAL_ATTR(id, name, kind, docs) {kind, name, docs},
#define RUNEL_HTML_ATTR(id, name, kind, docs) {kind, name, docs},
#include "html_attributes.def"
};

// subspan(1) skips the placeholder, so {0, 7, 9} becomes the list 7, 9.
constexpr ElemInfo HTML_ELEMENTS[HTML_ELEMENT_COUNT] = {
#define RUNEL_HTML_ELEMENT(tag, docs, ...) {#tag, docs, std::span(row_ids::own_##tag).subspan(1)},
#include "html_elements.def"
};

constexpr AttrKeyword ATTR_KEYWORDS[ATTR_KEYWORD_COUNT] = {
#define RUNEL_HTML_KEYWORD(keyword, description) {keyword, description},
#include "html_keywords.def"
};

#undef K
#undef KW
#undef LIST
#undef ONE_OF

// The end is exclusive: start 3 and end 5 give rows 3 and 4.
std::span<const AttrKeyword> AttrKind::keywords() const {
  return std::span(ATTR_KEYWORDS).subspan(start_, end_ - start_);
}

// Own attributes come first, then the globals: with 2 own ones, pos 2 is global row 0. pos must be
// below the joint size.
const AttrEntry& ElemAttributes::operator[](size_t pos) const {
  if (pos < own_.size()) return HTML_ATTRIBUTES[own_[pos]];
  return HTML_ATTRIBUTES[pos - own_.size()];
}

// The own list is searched first, so it wins over a global attribute of the same name. Returns
// null when neither has the name.
const AttrEntry* ElemInfo::get_attr(std::string_view name) const {
  auto own = std::lower_bound(attr_indices.begin(), attr_indices.end(), name,
                              [](uint8_t index, std::string_view key) { return HTML_ATTRIBUTES[index].name < key; });
  if (own != attr_indices.end() && HTML_ATTRIBUTES[*own].name == name) return &HTML_ATTRIBUTES[*own];
  const AttrEntry* globals_end = HTML_ATTRIBUTES + HTML_GLOBAL_ATTRIBUTE_COUNT;
  const AttrEntry* global = std::lower_bound(HTML_ATTRIBUTES, globals_end, name,
                                             [](const AttrEntry& row, std::string_view key) { return row.name < key; });
  if (global != globals_end && global->name == name) return global;
  return nullptr;
}

}  // namespace runel::html
