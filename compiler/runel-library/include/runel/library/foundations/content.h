// Content: the document value, a handle onto a shared element box plus the span it came from.
//
// TODO: element boxes, their header, fields, styles and labels come with content; for now a box
// carries nothing and two contents are equal only when they share one box. Copying a handle costs
// one atomic increment; handles may be copied and released from any thread.
#pragma once

#include "runel/syntax/span.h"
#include "runel/utils/arc.h"

namespace runel {

class Content {
 public:
  // A new handle onto the one shared empty content.
  static Content empty();

  Span span() const { return m_span; }
  void set_span(Span span) { m_span = span; }
  // The content, given `span` when its own is detached.
  Content spanned(Span span) &&;

  bool ptr_eq(const Content& other) const { return m_box.ptr_eq(other.m_box); }
  friend bool operator==(const Content& a, const Content& b) { return a.ptr_eq(b); }

 private:
  struct Box {};
  explicit Content(Arc<Box> box) : m_box(std::move(box)) {}

  Arc<Box> m_box;
  Span m_span = Span::detached();
};

}  // namespace runel
