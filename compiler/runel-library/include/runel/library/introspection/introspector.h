// Introspector: the questions a compilation may ask about the document of its previous layout.
//
// An interface, so that evaluation can run against the laid-out document of the last iteration, or
// against no document at all (EmptyIntrospector, the one shared instance, whose every answer is
// empty). Implementations are immutable while a compilation reads them, apart from a query cache
// behind its own lock: any thread may ask. Answers that are references point into the
// introspector and live as long as it does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/layout/point.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class Numbering;
class VirtualPath;
struct IntrospectorCache;
class IntrospectorCall;

// A physical page number from 1 and a point on that page.
struct PagedPosition {
  NonZero<uint64_t> page;
  Point point;

  // A dictionary of "page" (a positive integer), "x" and "y" (lengths, of which only the absolute
  // part counts), checked in that order; any other key fails listing the three.
  static HintedResult<PagedPosition> from_value(Value v);
  // The dictionary of "page", "x" and "y", in that order.
  Value into_value() const;
  // The page number, then the bit patterns of x and y: a change in the last bit is a change.
  void hash(StableHasher& h) const;

  friend bool operator==(const PagedPosition&, const PagedPosition&) = default;
};

// Where an element is in a document; the paged form is the only one so far.
using DocumentPosition = std::variant<PagedPosition>;

// The identity under which a tracked call of each operation is recorded, in interface order.
enum class IntrospectorOp : uint8_t {
  Query = 1,
  QueryFirst,
  QueryUnique,
  QueryLabel,
  QueryLabelled,
  QueryCountBefore,
  LabelCount,
  Locator,
  Pages,
  Page,
  Position,
  PageNumbering,
  PageSupplement,
  LinkAnchor,
  Document,
  Path,
};

// A query's answer: shared handles in document order; a copy is one increment.
using QueryResult = SharedVec<Content>;

class Introspector {
 public:
  Introspector();
  Introspector(Introspector&&) noexcept;
  Introspector& operator=(Introspector&&) noexcept;
  virtual ~Introspector();

  // Answers derived from this document and kept as long as it (the sequences of counters), behind
  // their own lock. Made on first use: every memoised call builds a tracked introspector, and few
  // of them ever count.
  IntrospectorCache& cache() const;
  // The same answers, shared: whoever holds them may read them after this introspector is gone.
  std::shared_ptr<const IntrospectorCache> shared_cache() const;
  // Lets this introspector's share of the answers go, for an owner that tracks no more calls of
  // it (a finished one-shot compile's document, read only by its export); a later `cache()`
  // starts an empty one. Whoever holds `shared_cache` keeps the answers. No thread may read
  // `cache()` meanwhile.
  void drop_cache() const;
  // The answer hash an earlier introspector's kept answers hold for the call, when what differs
  // between its document and this one cannot reach the call's answer; none by default. Asked
  // before a call is answered anew.
  virtual std::optional<u128> answer_as_before(const IntrospectorCall& call, u128 call_hash) const;

  // Every located element that the selector matches, in document order.
  virtual QueryResult query(const Selector& selector) const = 0;
  // The first of them.
  virtual std::optional<Content> query_first(const Selector& selector) const = 0;
  // The one element the selector matches; fails when none or several do.
  virtual MessageResult<Content> query_unique(const Selector& selector) const = 0;
  // The one element with the label; fails when none or several have it.
  virtual MessageResult<const Content*> query_label(Label label) const = 0;
  // Every labelled element, in document order.
  virtual QueryResult query_labelled() const = 0;
  // How many of the selector's elements come up to and including the one at `end`.
  virtual size_t query_count_before(const Selector& selector, Location end) const = 0;
  // The same two, told the selector's `hash128`: a recorded call has it already, and a nested
  // filter's values cost a walk to hash again.
  virtual QueryResult query_hashed(const Selector& selector, u128 selector_hash) const;
  virtual size_t query_count_before_hashed(const Selector& selector, u128 selector_hash, Location end) const;
  virtual size_t label_count(Label label) const = 0;
  // The element that ended with `key` nearest at or after `anchor`, else the earliest before it.
  virtual std::optional<Location> locator(u128 key, Location anchor) const = 0;
  virtual std::optional<NonZero<uint64_t>> pages() const = 0;
  virtual std::optional<NonZero<uint64_t>> page(Location location) const = 0;
  virtual std::optional<DocumentPosition> position(Location location) const = 0;
  virtual const Numbering* page_numbering(Location location) const = 0;
  virtual const Content* page_supplement(Location location) const = 0;
  // The anchor name given to a link destination.
  virtual const SharedString* link_anchor(Location location) const = 0;
  // The location of the document that contains the element.
  virtual std::optional<Location> document(Location location) const = 0;
  // The path of the document that contains the element.
  virtual const VirtualPath* path(Location location) const = 0;

 private:
  const std::shared_ptr<IntrospectorCache>& shared_cache_ref() const;

  // Owned, a share of the answers; set once, by whichever thread asks first.
  mutable std::atomic<std::shared_ptr<IntrospectorCache>*> m_cache{nullptr};
};

// "label `<name>` does not exist in the document" and "... occurs multiple times ...".
SharedString label_missing_message(Label label);
SharedString label_repeated_message(Label label);

// The introspector of no document: no elements, labels or pages. Not final, so that a test can
// answer a few operations differently and leave the rest empty.
class EmptyIntrospector : public Introspector {
 public:
  static const EmptyIntrospector& shared();

  QueryResult query(const Selector&) const override { return {}; }
  std::optional<Content> query_first(const Selector&) const override { return std::nullopt; }
  // "selector does not match any element", whatever the selector.
  MessageResult<Content> query_unique(const Selector&) const override;
  // The missing-label message, whatever the label.
  MessageResult<const Content*> query_label(Label label) const override;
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

// The engine's introspector, the empty one when the engine has none.
const Introspector& introspector_of(const Engine& engine);

}  // namespace runel
