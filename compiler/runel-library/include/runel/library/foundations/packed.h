// Packing elements into content, the typed views onto packed content, and the descriptor entries
// that every element shares.
//
// An element type E is a plain struct of its stored fields with a static `vtable()` giving its
// descriptor and a `hash(StableHasher&)` feeding its fields in declaration order. Its box is an
// ElemBox<E>: the header, then the record. Copying and releasing a box are E's own copy and
// destruction, so shared field values (content, strings, vectors, records) gain or give back one
// reference each and nested content is never copied.
//
// Include this only where elements are defined or read by type; generic code needs content.h.
#pragma once

#include <string>
#include <utility>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/element.h"

namespace runel {

template <class E>
struct ElemBox : ContentHeader {
  E elem;

  explicit ElemBox(E elem) : elem(std::move(elem)) {}
  ElemBox(const ElemBox& other) = default;
};

// The record of content the caller knows to be an E.
template <class E>
const E& unpack(const Content& content) {
  return static_cast<const ElemBox<E>*>(content.raw_box())->elem;
}

// The record for writing, of content the caller knows to be an E: the box is made unique first
// (other handles keep the old fields) and its cached hash reset.
template <class E>
E& unpack_mut(Content& content) {
  return static_cast<ElemBox<E>*>(content.raw_box_mut())->elem;
}

// A new box holding `elem`: no location, label or lifecycle bit, no cached hash, one reference, and
// a detached span.
template <class E>
Content pack(E elem) {
  return Content::from_raw(new ElemBox<E>(std::move(elem)), E::vtable());
}

// Content known to be an E.
template <class E>
class Packed {
 public:
  // Null when the content is not an E.
  static std::optional<Packed> from(Content content) {
    if (!content.is<E>()) return std::nullopt;
    return Packed(std::move(content));
  }

  const E& get() const { return unpack<E>(m_content); }
  const E* operator->() const { return &get(); }
  // The fields for writing: the box is made unique and its cached hash reset.
  E& get_mut() { return unpack_mut<E>(m_content); }

  const Content& content() const& { return m_content; }
  // As the content itself, where an element field stores one element of a known kind.
  void hash(StableHasher& h) const { m_content.hash(h); }
  std::string debug() const { return m_content.debug(); }
  friend bool operator==(const Packed& a, const Packed& b) { return a.m_content == b.m_content; }
  Content into_content() && { return std::move(m_content); }

 private:
  explicit Packed(Content content) : m_content(std::move(content)) {}
  Content m_content;
};

// The entries every element shares, generated from its record.
namespace elem_entries {

template <class E>
void drop(ContentHeader* box) {
  delete static_cast<ElemBox<E>*>(box);
}

template <class E>
ContentHeader* clone(const ContentHeader* box) {
  return new ElemBox<E>(*static_cast<const ElemBox<E>*>(box));
}

template <class E>
u128 hash(const Content& content) {
  StableHasher h;
  unpack<E>(content).hash(h);
  return h.finish128();
}

template <class E>
std::string debug(const Content& content) {
  return unpack<E>(content).debug();
}

}  // namespace elem_entries

}  // namespace runel
