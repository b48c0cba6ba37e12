// A test introspector that answers like the empty one; tests override the operations they need.
#pragma once

#include "runel/library/introspection/introspector.h"

namespace runel::testing_stub {

// Three lookups are passed on to the shared EmptyIntrospector; the other operations answer in
// place with an empty result, nullopt, null or zero. The class keeps no fields, so a subclass may
// override a single operation without setting anything up.
class StubIntrospector : public Introspector {
 public:
  QueryResult query(const Selector& s) const override { return EmptyIntrospector::shared().query(s); }
  // Answers on its own rather than through query. A subclass that overrides query to return
  // matches still gets nullopt here and 0 from query_count_before, so it has to override those too
  // when the code under test calls them.
  std::optional<Content> query_first(const Selector&) const override { return std::nullopt; }
  MessageResult<Content> query_unique(const Selector& s) const override {
    return EmptyIntrospector::shared().query_unique(s);
  }
  MessageResult<const Content*> query_label(Label label) const override {
    return EmptyIntrospector::shared().query_label(label);
  }
  QueryResult query_labelled() const override { return {}; }
  size_t query_count_before(const Selector&, Location) const override { return 0; }
  size_t label_count(Label) const override { return 0; }
  std::optional<Location> locator(u128, Location) const override { return std::nullopt; }
  std::optional<NonZero<uint64_t>> pages() const override { return std::nullopt; }
  std::optional<NonZero<uint64_t>> page(Location) const override { return std::nullopt; }
  std::optional<DocumentPosition> position(Location) const override { return std::nullopt; }
  const Numbering* page_numbering(Location) const override { return nullptr; }
  const Content* page_supplement(Location) const override { return nullptr; }
  const SharedString* link_anchor(Location) const override { return nullptr; }
  std::optional<Location> document(Location) const override { return std::nullopt; }
  const VirtualPath* path(Location) const override { return nullptr; }
};

}  // namespace runel::testing_stub
