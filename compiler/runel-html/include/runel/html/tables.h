// The element and attribute tables the typed HTML element functions are made from: which elements
// exist, the attributes each takes, every attribute's value kind, and the keywords of the keyword
// kinds. All of it is static data (runel-assets/html/*.def): read-only, never allocated, shared by
// all threads without locks. Pointers and spans into the tables stay valid for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace runel::html {

struct AttrKeyword;

// The static value kind of an attribute: a one-byte tag, with a payload for the last three tags.
// Payloads point into the tables' static data, so a kind is cheap to copy and never dangles.
class AttrKind {
 public:
  enum Tag : uint8_t {
    Flag,
    NoneKeyword,
    NoneEmpty,
    NoneUndefined,
    AutoKeyword,
    TrueFalseBool,
    YesNoBool,
    OnOffBool,
    HorizontalDir,
    Text,
    SingleChar,
    Integer,
    Unsigned,
    PositiveInteger,
    Number,
    PositiveNumber,
    Datetime,
    Duration,
    Color,
    IconSize,
    ImageCandidate,
    SourceSize,
    KeywordSet,
    OneOf,
    TokenList,
  };

  static constexpr AttrKind simple(Tag tag) { return AttrKind(tag); }
  // Rows `start` to `end - 1` of `ATTR_KEYWORDS`.
  static constexpr AttrKind keywords(uint16_t start, uint16_t end) {
    AttrKind kind(KeywordSet);
    kind.start_ = start;
    kind.end_ = end;
    return kind;
  }
  // The variants in the order they are tried; `variants` must be static.
  static constexpr AttrKind one_of(std::span<const AttrKind> variants) {
    AttrKind kind(OneOf);
    kind.inner_ = variants.data();
    kind.end_ = static_cast<uint16_t>(variants.size());
    return kind;
  }
  // `item` must be static.
  static constexpr AttrKind token_list(const AttrKind& item, char separator, bool shorthand) {
    AttrKind kind(TokenList);
    kind.inner_ = &item;
    kind.separator_ = separator;
    kind.shorthand_ = shorthand;
    return kind;
  }

  constexpr Tag tag() const { return tag_; }

  // `KeywordSet`: the range's rows.
  std::span<const AttrKeyword> keywords() const;
  constexpr uint16_t keyword_start() const { return start_; }
  constexpr uint16_t keyword_end() const { return end_; }
  // `OneOf`.
  constexpr std::span<const AttrKind> variants() const { return {inner_, end_}; }
  // `TokenList`: the item kind, the separator (a space or a comma) and whether a single item
  // may stand for a list of one.
  constexpr const AttrKind& item() const { return *inner_; }
  constexpr char separator() const { return separator_; }
  constexpr bool shorthand() const { return shorthand_; }

 private:
  constexpr explicit AttrKind(Tag tag) : tag_(tag) {}

  const AttrKind* inner_ = nullptr;
  uint16_t start_ = 0;
  uint16_t end_ = 0;
  Tag tag_;
  char separator_ = 0;
  bool shorthand_ = false;
};
using AttrValueType = AttrKind;

// A keyword of a keyword kind; the description is empty except on the accessibility keywords.
struct AttrKeyword {
  std::string_view keyword;
  std::string_view description;
};

// One attribute row: its value kind, name and one-line documentation.
struct AttrEntry {
  AttrKind kind;
  std::string_view name;
  std::string_view docs;
};
using AttrInfo = AttrEntry;

inline constexpr size_t HTML_ELEMENT_COUNT = 112;
inline constexpr size_t HTML_ATTRIBUTE_COUNT = 224;
inline constexpr size_t HTML_GLOBAL_ATTRIBUTE_COUNT = 76;
inline constexpr size_t ATTR_KEYWORD_COUNT = 347;

// A view of an element's attribute rows: its own rows, then possibly the global ones.
class ElemAttributes {
 public:
  class iterator {
   public:
    using value_type = AttrEntry;
    using difference_type = std::ptrdiff_t;
    constexpr iterator() = default;
    constexpr iterator(const ElemAttributes* list, size_t pos) : list_(list), pos_(pos) {}
    const AttrEntry& operator*() const { return (*list_)[pos_]; }
    const AttrEntry* operator->() const { return &(*list_)[pos_]; }
    iterator& operator++() {
      ++pos_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++pos_;
      return old;
    }
    bool operator==(const iterator& other) const { return pos_ == other.pos_; }

   private:
    const ElemAttributes* list_ = nullptr;
    size_t pos_ = 0;
  };

  constexpr ElemAttributes(std::span<const uint8_t> own, size_t globals) : own_(own), globals_(globals) {}
  constexpr size_t size() const { return own_.size() + globals_; }
  const AttrEntry& operator[](size_t pos) const;
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

 private:
  std::span<const uint8_t> own_;
  size_t globals_;
};

// One element row: the tag name, its one-line documentation and its own attributes as indices
// into `HTML_ATTRIBUTES`, sorted by attribute name.
struct ElemInfo {
  std::string_view name;
  std::string_view docs;
  std::span<const uint8_t> attr_indices;

  // The own rows in `attr_indices` order, then the global rows in table order: the order of the
  // element function's parameters.
  ElemAttributes attributes() const { return {attr_indices, HTML_GLOBAL_ATTRIBUTE_COUNT}; }
  ElemAttributes own_attributes() const { return {attr_indices, 0}; }
  // The own row of that name, else the global one, else null. Names compare byte-wise.
  const AttrEntry* get_attr(std::string_view name) const;
};

// The elements in the `html` module's order.
extern const ElemInfo HTML_ELEMENTS[HTML_ELEMENT_COUNT];
// The global attributes sorted by name, then the element-specific rows sorted by name.
extern const AttrEntry HTML_ATTRIBUTES[HTML_ATTRIBUTE_COUNT];
extern const AttrKeyword ATTR_KEYWORDS[ATTR_KEYWORD_COUNT];

}  // namespace runel::html
