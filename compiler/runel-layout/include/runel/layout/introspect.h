// PagedIntrospector: the introspector over the finished pages of one paged document.
//
// Built once from the pages, right after layout, and immutable afterwards except for its query
// cache, which sits behind a reader-writer lock: any number of threads may ask at once. Document
// order is the order of start tags in a depth-first walk of the pages, except that the elements of
// a group attached to a parent element follow right after that parent. Answers that are references
// point into the introspector and live as long as it does: it keeps a copy of each page it indexes
// (sharing the frame) and borrows the elements from their tags. The index lives behind one
// pointer, so moving an introspector is cheap and this header stays light.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "runel/layout/page.h"
#include "runel/library/introspection/introspector.h"

namespace runel {

class PagedIntrospector final : public Introspector {
 public:
  // Indexes the pages, in page order; measured under the timing scope "introspect pages".
  static PagedIntrospector new_(std::span<const Page> pages);

  PagedIntrospector(PagedIntrospector&&) noexcept;
  PagedIntrospector& operator=(PagedIntrospector&&) noexcept;
  ~PagedIntrospector() override;

  // The paged position of the element, nothing for a location not in the document.
  std::optional<PagedPosition> paged_position(Location location) const;

  QueryResult query(const Selector& selector) const override;
  std::optional<Content> query_first(const Selector& selector) const override;
  MessageResult<Content> query_unique(const Selector& selector) const override;
  MessageResult<const Content*> query_label(Label label) const override;
  QueryResult query_labelled() const override;
  size_t query_count_before(const Selector& selector, Location end) const override;
  QueryResult query_hashed(const Selector& selector, u128 selector_hash) const override;
  size_t query_count_before_hashed(const Selector& selector, u128 selector_hash, Location end) const override;
  size_t label_count(Label label) const override;
  std::optional<Location> locator(u128 key, Location anchor) const override;
  // At least one: a document without pages counts as one page.
  std::optional<NonZero<uint64_t>> pages() const override;
  std::optional<NonZero<uint64_t>> page(Location location) const override;
  std::optional<DocumentPosition> position(Location location) const override;
  const Numbering* page_numbering(Location location) const override;
  const Content* page_supplement(Location location) const override;
  // Link anchors, documents and paths belong to other targets: always nothing here.
  const SharedString* link_anchor(Location) const override { return nullptr; }
  std::optional<Location> document(Location) const override { return std::nullopt; }
  const VirtualPath* path(Location) const override { return nullptr; }

  // An answer of the introspector whose index this one's build took, for a call that nothing
  // this build changed can reach: the same element kinds unchanged, the same locations and keys.
  std::optional<u128> answer_as_before(const IntrospectorCall& call, u128 call_hash) const override;

  // Whether a link on the pages points at the location.
  bool is_link_target(Location location) const;
  // The numbers the heading at the location was laid out with, for the bookmarks: the headings
  // the queries give carry none. Nothing for another element or a heading without numbers.
  const Str* heading_numbers(Location location) const;
  // Lets the hashed answers and the query cache go, for an owner that asks only plain calls from
  // now on and few of them: a finished one-shot compile, whose export asks a handful of queries and
  // positions. Answers stay the same; no other thread may ask meanwhile.
  void drop_caches() const;
  // How many elements the pages locate, an element split over frames once: what a walk of the
  // pages' start tags may reserve for.
  size_t element_count() const;

  struct Index;

 private:
  explicit PagedIntrospector(std::unique_ptr<Index> index);
  // The query under its cache key, none when neither looked up nor stored.
  QueryResult query_keyed(const Selector& selector, std::optional<u128> key) const;
  size_t count_before_in(const QueryResult& list, Location end) const;

  std::unique_ptr<Index> m_index;
};

}  // namespace runel
