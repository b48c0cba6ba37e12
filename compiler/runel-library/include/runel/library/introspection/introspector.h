// Introspector: the questions a compilation may ask about the document of its previous layout.
//
// An interface, so that evaluation can run against the laid-out document of the last iteration, or
// against no document at all (EmptyIntrospector, the one shared instance, whose every answer is
// empty). Implementations are immutable while a compilation reads them: any thread may ask.
//
// TODO: counts, labels, pages and positions come with introspection over laid-out pages; for now
// only the selector queries are here.
#pragma once

#include <optional>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/selector.h"
#include "runel/syntax/span.h"

namespace runel {

class Introspector {
 public:
  virtual ~Introspector() = default;

  // Every located element that the selector matches, in document order.
  virtual std::vector<Content> query(const Selector& selector) const = 0;
  // The first of them.
  virtual std::optional<Content> query_first(const Selector& selector) const = 0;
  // The one element the selector matches; fails when none or several do.
  virtual MessageResult<Content> query_unique(const Selector& selector) const = 0;
};

// The introspector of a document without elements.
class EmptyIntrospector final : public Introspector {
 public:
  static const EmptyIntrospector& shared();

  std::vector<Content> query(const Selector&) const override { return {}; }
  std::optional<Content> query_first(const Selector&) const override { return std::nullopt; }
  // "selector does not match any element", whatever the selector.
  MessageResult<Content> query_unique(const Selector&) const override;
};

// What a unique query asked, left in the sink so that the convergence check can ask it again.
class QueryUniqueIntrospection final : public Introspect {
 public:
  QueryUniqueIntrospection(Selector selector, Span span) : m_selector(std::move(selector)), m_span(span) {}

  const Selector& selector() const { return m_selector; }
  Span span() const { return m_span; }
  MessageResult<Content> run(const Introspector& introspector) const { return introspector.query_unique(m_selector); }

 private:
  Selector m_selector;
  Span m_span;
};

// The engine's introspector, the empty one when the engine has none.
const Introspector& introspector_of(const Engine& engine);

}  // namespace runel
