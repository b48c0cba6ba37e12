// ModifierSet and VariantEntry: one variant of a symbol with borrowed texts, the records of the
// constant symbol tables and what a symbol's variant iteration yields.
//
// Both borrow their texts and cost nothing to copy; they are literal types, so the tables are
// constant data. Any thread may read them.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace runel {

// A set of modifier names stored as one text, the names separated by "." ("l.long"); the empty
// text is the empty set. The order of the names decides nothing. Borrows its text.
class ModifierSet {
 public:
  // The names in stored order, empty pieces included ("a..b" yields a, "", b); nothing for the
  // empty text.
  class Iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;

    std::string_view operator*() const {
      size_t dot = m_text.find('.', m_pos);
      return m_text.substr(m_pos, dot == std::string_view::npos ? std::string_view::npos : dot - m_pos);
    }
    Iterator& operator++() {
      size_t dot = m_text.find('.', m_pos);
      m_pos = dot == std::string_view::npos ? std::string_view::npos : dot + 1;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator& it, std::default_sentinel_t) { return it.m_pos == std::string_view::npos; }

   private:
    friend class ModifierSet;
    explicit Iterator(std::string_view text) : m_text(text), m_pos(text.empty() ? std::string_view::npos : 0) {}

    std::string_view m_text;
    size_t m_pos;  // start of the current name; npos past the last
  };

  constexpr ModifierSet() = default;
  constexpr explicit ModifierSet(std::string_view text) : m_text(text) {}

  std::string_view as_str() const { return m_text; }
  bool is_empty() const { return m_text.empty(); }

  Iterator begin() const { return Iterator(m_text); }
  std::default_sentinel_t end() const { return {}; }
  // The number of names, empty ones included.
  size_t size() const;

  // Whether some name is byte for byte `name`.
  bool contains(std::string_view name) const;
  // Whether every name of this set is contained in `other` (true for the empty set).
  bool is_subset(ModifierSet other) const;

  // The texts as stored: "a.b" and "b.a" differ.
  friend bool operator==(ModifierSet a, ModifierSet b) { return a.m_text == b.m_text; }

 private:
  std::string_view m_text;
};

// One variant with borrowed texts: the entries of static tables, and what iteration yields.
struct VariantEntry {
  ModifierSet modifiers;
  std::string_view value;  // one grapheme cluster
  std::optional<std::string_view> deprecation;  // absent: not deprecated

  friend bool operator==(const VariantEntry&, const VariantEntry&) = default;
};

}  // namespace runel
