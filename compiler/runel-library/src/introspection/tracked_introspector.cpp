/*
 * Answers introspection questions while recording each with a 128-bit hash of its answer, so that
 * a memoized result can later be checked by asking another introspector the same questions. The
 * query methods build an IntrospectorCall, record it when a recorder is attached, then forward to
 * the wrapped introspector. Recording, replay and validation get their hashes from one function,
 * which tries a cache, then an answer taken over from an earlier introspector, then computes.
 * Hashes made at different times are compared with each other, so a change to what is written for
 * an operation changes what counts as the same answer.
 */
#include "runel/library/introspection/tracked_introspector.h"

#include <atomic>
#include <optional>
#include <typeinfo>

#include "runel/library/foundations/value_hash.h"
#include "runel/library/model/numbering.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/recorder.h"
#include "runel/syntax/path.h"

#include "introspector_cache.h"

namespace runel {

namespace {

// Each content as its digest, which takes every word its record hash takes: an edit's checks ask
// the same lists again, and each of their contents cost SipHash over its record.
void hash_content_list(StableHasher& h, const QueryResult& list) {
  // The count goes in before the digests, so an empty list still writes something and the end of
  // the list is fixed for whatever is hashed after it.
  h.write_length_prefix(list.size());
  for (const Content& content : list) h.write_u128(content_digest(content));
}

// Writes a single 0 for null, otherwise 1 and then whatever `each` writes. The pointer itself
// stays out of the hash, so two introspectors that hold equal values at different addresses agree.
template <class T, class F>
void hash_optional(StableHasher& h, const T* value, F&& each) {
  h.write_u8(value != nullptr ? 1 : 0);
  if (value != nullptr) each(*value);
}

// The 1 matches the 0 that the ok branches write before their content. The text is part of the
// answer: if a query fails both times but with another message, the recorded call no longer holds.
void hash_message_error(StableHasher& h, const SharedString& message) {
  h.write_u8(1);
  h.write_str(message.view());
}

// The answer of `call` on `introspector`, hashed: content by its hash, options and results by a
// presence or variant flag, then the value.
u128 answer_of(const Introspector& introspector, const IntrospectorCall& call) {
  StableHasher h;
  // Selector, label and location are dereferenced unchecked, so a call must have been given the
  // parts its operation needs. The operation is not hashed here: absent `Pages` and absent `Page`
  // both write a single 0. They are kept apart by the call hash, which is the cache key.
  switch (call.op()) {
    case IntrospectorOp::Query:
      // The call already carries the selector's hash, so it is passed on instead of being computed
      // again.
      hash_content_list(h, introspector.query_hashed(*call.selector(), call.selector_hash()));
      break;
    case IntrospectorOp::QueryFirst: {
      std::optional<Content> first = introspector.query_first(*call.selector());
      // `first` owns the content and outlives the pointer made from it, which is used within this
      // statement.
      hash_optional(h, first ? &*first : nullptr, [&](const Content& c) { hash_content(h, c); });
      break;
    }
    case IntrospectorOp::QueryUnique: {
      MessageResult<Content> unique = introspector.query_unique(*call.selector());
      if (unique.is_ok()) {
        h.write_u8(0);
        hash_content(h, unique.value());
      } else {
        hash_message_error(h, unique.error());
      }
      break;
    }
    case IntrospectorOp::QueryLabel: {
      MessageResult<const Content*> found = introspector.query_label(*call.label());
      if (found.is_ok()) {
        h.write_u8(0);
        hash_content(h, *found.value());
      } else {
        hash_message_error(h, found.error());
      }
      break;
    }
    case IntrospectorOp::QueryLabelled:
      hash_content_list(h, introspector.query_labelled());
      break;
    case IntrospectorOp::QueryCountBefore:
      h.write_usize(introspector.query_count_before_hashed(*call.selector(), call.selector_hash(), *call.location()));
      break;
    case IntrospectorOp::LabelCount:
      h.write_usize(introspector.label_count(*call.label()));
      break;
    case IntrospectorOp::Locator:
      stable_hash(h, introspector.locator(call.key(), *call.location()));
      break;
    case IntrospectorOp::Pages: {
      std::optional<NonZero<uint64_t>> pages = introspector.pages();
      h.write_u8(pages ? 1 : 0);
      if (pages) h.write_u64(pages->get());
      break;
    }
    case IntrospectorOp::Page: {
      std::optional<NonZero<uint64_t>> page = introspector.page(*call.location());
      h.write_u8(page ? 1 : 0);
      if (page) h.write_u64(page->get());
      break;
    }
    case IntrospectorOp::Position: {
      std::optional<DocumentPosition> position = introspector.position(*call.location());
      h.write_u8(position ? 1 : 0);
      if (position) {
        // std::get throws for a position that holds another alternative, so an introspector that
        // answers here must give paged positions.
        const PagedPosition& paged = std::get<PagedPosition>(*position);
        h.write_u64(paged.page.get());
        // The raw coordinates go in without rounding or tolerance, unlike Abs::approx_eq, so even
        // a tiny shift of the point counts as a new answer.
        stable_hash(h, paged.point.x.to_raw());
        stable_hash(h, paged.point.y.to_raw());
      }
      break;
    }
    case IntrospectorOp::PageNumbering:
      hash_optional(h, introspector.page_numbering(*call.location()), [&](const Numbering& n) { n.hash(h); });
      break;
    case IntrospectorOp::PageSupplement:
      hash_optional(h, introspector.page_supplement(*call.location()), [&](const Content& c) { hash_content(h, c); });
      break;
    case IntrospectorOp::LinkAnchor:
      hash_optional(h, introspector.link_anchor(*call.location()), [&](const SharedString& s) { h.write_str(s.view()); });
      break;
    case IntrospectorOp::Document:
      stable_hash(h, introspector.document(*call.location()));
      break;
    case IntrospectorOp::Path:
      hash_optional(h, introspector.path(*call.location()), [&](const VirtualPath& p) { h.write_str(p.fmt().view()); });
      break;
  }
  return h.finish128();
}

// The shared empty introspector lives as long as the process, so its answers are kept only up to
// this many calls. They are few (a document's labels, selectors and locations asked in a first
// layout iteration) and each still costs a hash, a missing label a message too.
constexpr size_t kEmptyAnswersKept = 1 << 14;

// Looks the call up, computes on a miss and stores the result while there is room. Once the limit
// is reached, new calls are computed each time they come, with the same result; the answers kept
// so far are still found.
u128 empty_answer(const Introspector& empty, const IntrospectorCall& call, u128 call_hash) {
  // Never destroyed, like the introspector it serves.
  static auto* const cache = new IntrospectorCache();
  // The test and the increment are separate steps, so threads that arrive together can pass the
  // limit by a few entries, and two that store the same call count it twice. The bound is
  // approximate, and relaxed order is enough because the counter guards no other data.
  static std::atomic<size_t> kept{0};
  if (std::optional<u128> known = cache->find(call_hash)) return *known;
  const u128 answer = answer_of(empty, call);
  if (kept.load(std::memory_order_relaxed) >= kEmptyAnswersKept) return answer;
  kept.fetch_add(1, std::memory_order_relaxed);
  return cache->insert(call_hash, answer);
}

// How many answers introspectors took over from earlier ones (hits) and made anew (misses).
// Never destroyed: it stays registered until the process ends.
memo::Tally& answer_counts() {
  static auto* const counts = new memo::Tally("introspect_answer");
  return *counts;
}

// Memo hits ask the same calls of one introspector again and again (a query can answer with every
// element of the document): each answer is hashed once per introspector and call.
u128 hashed_introspector_answer(const Introspector& introspector, const IntrospectorCall& call, u128 call_hash) {
  // Recognised by address, and tested before the introspector's own cache is touched, so that the
  // bounded cache is used in its place.
  if (&introspector == &EmptyIntrospector::shared()) return empty_answer(introspector, call, call_hash);
  IntrospectorCache& cache = introspector.cache();
  if (std::optional<u128> known = cache.find(call_hash)) return *known;
  // An answer taken over is stored as it is, without being computed for comparison, so
  // `answer_as_before` has to be sure of it. Once stored, the next call with this hash ends at the
  // lookup above and counts neither as a hit nor as a miss.
  if (std::optional<u128> before = introspector.answer_as_before(call, call_hash)) {
    answer_counts().hit();
    return cache.insert(call_hash, *before);
  }
  answer_counts().miss();
  return cache.insert(call_hash, answer_of(introspector, call));
}

}  // namespace

// The call holds its own copy of the selector behind a shared pointer, so it can outlive the
// caller's selector, and copies of the call share that one. `selector_hash` must belong to this
// very selector: it stands for it in the call hash and is handed to the introspector's hashed
// queries.
void IntrospectorCall::set_selector(const Selector& selector, u128 selector_hash) {
  m_selector = std::make_shared<const Selector>(selector);
  m_word = selector_hash;
}

// Writes the kind, then the parts that are set, in a fixed order. Calls with equal hashes share
// one cached answer, so a new part that can change an answer must be written here as well.
u128 IntrospectorCall::hash128() const {
  StableHasher h;
  h.write_u64(kind());
  if (m_selector) h.write_u128(m_word);
  if (m_has_label) m_label.hash(h);
  // The key of a locator call sits in the same word as a selector's hash, and no flag marks it, so
  // the operation decides whether it is written.
  if (m_op == IntrospectorOp::Locator) h.write_u128(m_word);
  if (m_has_location) h.write_u128(m_location);
  return h.finish128();
}

// A new field that changes the size of a call stops the build here.
static_assert(sizeof(IntrospectorCall) == 64);

// Lookup alone: a call that is not in the cache gives an empty result and nothing is computed.
std::optional<u128> kept_answer(const IntrospectorCache& cache, u128 call_hash) { return cache.find(call_hash); }

// `call_hash` must be the call's own hash128(), since the caches are searched by it before the
// call itself is looked at.
u128 replay_introspector_call(const Introspector& introspector, const IntrospectorCall& call, u128 call_hash) {
  return hashed_introspector_answer(introspector, call, call_hash);
}

bool validate_introspector_calls(const IntrospectorRecorder& constraint, const Introspector& introspector) {
  // Nothing records into the constraint while the untracked introspector answers.
  return constraint.all_of([&](const memo::Record<IntrospectorCall>& record) {
    // Hashes are compared, not values. If a label count was 2 when recorded and is 3 now, the two
    // hashes differ and the constraint fails.
    return hashed_introspector_answer(introspector, record.call, record.call_hash) == record.answer;
  });
}

// Stops at the first record whose answer differs. An empty span is valid: a computation that asked
// nothing does not depend on the introspector.
bool validate_introspector_calls(std::span<const memo::Record<IntrospectorCall>> records,
                                 const Introspector& introspector) {
  return std::all_of(records.begin(), records.end(), [&](const memo::Record<IntrospectorCall>& record) {
    return hashed_introspector_answer(introspector, record.call, record.call_hash) == record.answer;
  });
}

// Without a recorder nothing is hashed and the object merely forwards. With one, the call hash is
// computed once and serves both the record and the cache lookup.
void TrackedIntrospector::record(const IntrospectorCall& call) const {
  if (m_recorder == nullptr) return;
  const u128 call_hash = call.hash128();
  // The answer is asked of m_base; asking this object would enter record() again from its own
  // query methods.
  m_recorder->record(call, call_hash, hashed_introspector_answer(m_base, call, call_hash));
}

namespace {

IntrospectorCall call_of(IntrospectorOp op) { return IntrospectorCall(op); }
IntrospectorCall call_of(IntrospectorOp op, const Selector& selector, u128 selector_hash) {
  IntrospectorCall call(op);
  call.set_selector(selector, selector_hash);
  return call;
}
// For callers that have no selector hash at hand.
IntrospectorCall call_of(IntrospectorOp op, const Selector& selector) {
  return call_of(op, selector, hash128(selector));
}
IntrospectorCall call_of(IntrospectorOp op, Label label) {
  IntrospectorCall call(op);
  call.set_label(label);
  return call;
}
IntrospectorCall call_at(IntrospectorOp op, Location location) {
  IntrospectorCall call(op);
  call.set_location(location);
  return call;
}

}  // namespace

// Each answer is asked twice when recording (once for the caller, once hashed); the hashed one is
// asked only the first time the introspector hears the call.
QueryResult TrackedIntrospector::query(const Selector& selector) const {
  // Hashing here lets the recorded call and the wrapped introspector's lookup share one hash.
  return query_hashed(selector, hash128(selector));
}
QueryResult TrackedIntrospector::query_hashed(const Selector& selector, u128 selector_hash) const {
  record(call_of(IntrospectorOp::Query, selector, selector_hash));
  return m_base.query_hashed(selector, selector_hash);
}
std::optional<Content> TrackedIntrospector::query_first(const Selector& selector) const {
  record(call_of(IntrospectorOp::QueryFirst, selector));
  return m_base.query_first(selector);
}
MessageResult<Content> TrackedIntrospector::query_unique(const Selector& selector) const {
  record(call_of(IntrospectorOp::QueryUnique, selector));
  return m_base.query_unique(selector);
}
MessageResult<const Content*> TrackedIntrospector::query_label(Label label) const {
  record(call_of(IntrospectorOp::QueryLabel, label));
  return m_base.query_label(label);
}
QueryResult TrackedIntrospector::query_labelled() const {
  record(call_of(IntrospectorOp::QueryLabelled));
  return m_base.query_labelled();
}
size_t TrackedIntrospector::query_count_before(const Selector& selector, Location end) const {
  return query_count_before_hashed(selector, hash128(selector), end);
}
size_t TrackedIntrospector::query_count_before_hashed(const Selector& selector, u128 selector_hash,
                                                      Location end) const {
  // The count depends on the selector and on the end, so both belong to the call: the same
  // selector asked up to two different locations makes two calls with separate answers.
  IntrospectorCall call = call_of(IntrospectorOp::QueryCountBefore, selector, selector_hash);
  call.set_location(end);
  record(call);
  return m_base.query_count_before_hashed(selector, selector_hash, end);
}
size_t TrackedIntrospector::label_count(Label label) const {
  record(call_of(IntrospectorOp::LabelCount, label));
  return m_base.label_count(label);
}
std::optional<Location> TrackedIntrospector::locator(u128 key, Location anchor) const {
  // The anchor takes the location slot and the key the word that other calls use for a selector
  // hash.
  IntrospectorCall call = call_at(IntrospectorOp::Locator, anchor);
  call.set_key(key);
  record(call);
  return m_base.locator(key, anchor);
}
std::optional<NonZero<uint64_t>> TrackedIntrospector::pages() const {
  record(call_of(IntrospectorOp::Pages));
  return m_base.pages();
}
std::optional<NonZero<uint64_t>> TrackedIntrospector::page(Location location) const {
  record(call_at(IntrospectorOp::Page, location));
  return m_base.page(location);
}
std::optional<DocumentPosition> TrackedIntrospector::position(Location location) const {
  record(call_at(IntrospectorOp::Position, location));
  return m_base.position(location);
}
const Numbering* TrackedIntrospector::page_numbering(Location location) const {
  record(call_at(IntrospectorOp::PageNumbering, location));
  return m_base.page_numbering(location);
}
const Content* TrackedIntrospector::page_supplement(Location location) const {
  record(call_at(IntrospectorOp::PageSupplement, location));
  return m_base.page_supplement(location);
}
const SharedString* TrackedIntrospector::link_anchor(Location location) const {
  record(call_at(IntrospectorOp::LinkAnchor, location));
  return m_base.link_anchor(location);
}
std::optional<Location> TrackedIntrospector::document(Location location) const {
  record(call_at(IntrospectorOp::Document, location));
  return m_base.document(location);
}
const VirtualPath* TrackedIntrospector::path(Location location) const {
  record(call_at(IntrospectorOp::Path, location));
  return m_base.path(location);
}

// Splits an introspector into the plain one that answers and the recorder that listens. A tracked
// introspector is unwrapped, so later hashing and validation run on its base and record nothing;
// any other one comes back unchanged with a null recorder.
memo::Input<IntrospectorTrack> untrack(const Introspector* introspector) {
  // This has to come before the type test, because typeid on a dereferenced null pointer throws.
  if (introspector == nullptr) return {};
  // The class is final: comparing the dynamic type is the whole cast, without the hierarchy walk.
  if (typeid(*introspector) == typeid(TrackedIntrospector)) {
    const auto* tracked = static_cast<const TrackedIntrospector*>(introspector);
    return {&tracked->base(), tracked->recorder()};
  }
  return {introspector, nullptr};
}

}  // namespace runel
