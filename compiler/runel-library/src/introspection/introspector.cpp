/*
 * Supplies what introspectors share: an answer cache made on first use, plain fallbacks for the
 * hashed queries, an introspector for when there is no document, and the conversion of paged
 * positions to and from dictionaries. The cache sits behind an atomic pointer to a shared_ptr, so
 * parallel readers can create it and an outside holder can outlive the introspector.
 */
#include "runel/library/introspection/introspector.h"

#include <array>
#include <bit>
#include <string>
#include <string_view>

#include "runel/library/foundations/dict.h"
#include "runel/library/layout/length.h"

#include "introspector_cache.h"

namespace runel {

namespace {

// The tail has to begin with the closing backtick, since only the opening one is written here.
SharedString introspect_label_message(Label label, std::string_view tail) {
  std::string text = "label `";
  text += label.repr().view();
  text += tail;
  return SharedString(text);
}

constexpr std::array<std::string_view, 3> kPositionKeys{"page", "x", "y"};

}  // namespace

Introspector::Introspector() = default;
Introspector::Introspector(Introspector&& other) noexcept : m_cache(other.m_cache.exchange(nullptr)) {}
Introspector& Introspector::operator=(Introspector&& other) noexcept {
  // The inner exchange empties the source, the outer one installs its cache, and the delete frees
  // the holder this object had. The self-assignment test keeps an object from discarding its own
  // cache.
  if (this != &other) delete m_cache.exchange(other.m_cache.exchange(nullptr));
  return *this;
}
Introspector::~Introspector() { delete m_cache.load(); }

IntrospectorCache& Introspector::cache() const {
  if (std::shared_ptr<IntrospectorCache>* cache = m_cache.load(std::memory_order_acquire)) return **cache;
  return *shared_cache_ref();
}

std::shared_ptr<const IntrospectorCache> Introspector::shared_cache() const { return shared_cache_ref(); }

// References obtained from cache() may dangle after this, whereas a shared_ptr from shared_cache()
// keeps the table alive. The next use creates an empty one.
void Introspector::drop_cache() const { delete m_cache.exchange(nullptr, std::memory_order_acq_rel); }

const std::shared_ptr<IntrospectorCache>& Introspector::shared_cache_ref() const {
  std::shared_ptr<IntrospectorCache>* cache = m_cache.load(std::memory_order_acquire);
  if (cache != nullptr) return *cache;
  auto fresh = std::make_unique<std::shared_ptr<IntrospectorCache>>(std::make_shared<IntrospectorCache>());
  // A thread that loses the race uses the winner's cache and drops its own.
  if (m_cache.compare_exchange_strong(cache, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
  return *cache;
}

std::optional<u128> Introspector::answer_as_before(const IntrospectorCall&, u128) const { return std::nullopt; }

// The base versions ignore the given hash and ask the plain query, so an introspector without a
// use for the hash need not override them.
QueryResult Introspector::query_hashed(const Selector& selector, u128) const { return query(selector); }
size_t Introspector::query_count_before_hashed(const Selector& selector, u128, Location end) const {
  return query_count_before(selector, end);
}

HintedResult<PagedPosition> PagedPosition::from_value(Value v) {
  Dict dict = RUNEL_TRY(runel::from_value<Dict>(std::move(v)));
  NonZero<uint64_t> page = RUNEL_TRY(runel::from_value<NonZero<uint64_t>>(RUNEL_TRY(dict.take("page"))));
  Length x = RUNEL_TRY(runel::from_value<Length>(RUNEL_TRY(dict.take("x"))));
  Length y = RUNEL_TRY(runel::from_value<Length>(RUNEL_TRY(dict.take("y"))));
  RUNEL_TRY(dict.finish(kPositionKeys));
  // Only the absolute part of each length enters the point.
  return PagedPosition{page, Point(x.abs, y.abs)};
}

Value PagedPosition::into_value() const {
  Dict dict;
  dict.insert(Str("page"), IntoValue<NonZero<uint64_t>>::into_value(page));
  dict.insert(Str("x"), IntoValue<Length>::into_value(Length(point.x)));
  dict.insert(Str("y"), IntoValue<Length>::into_value(Length(point.y)));
  return Value(std::move(dict));
}

// Coordinates are hashed by their raw bits, so even positions that would print alike hash
// differently.
void PagedPosition::hash(StableHasher& h) const {
  h.write_u64(page.get());
  h.write_u64(std::bit_cast<uint64_t>(point.x.to_raw()));
  h.write_u64(std::bit_cast<uint64_t>(point.y.to_raw()));
}

SharedString label_missing_message(Label label) {
  return introspect_label_message(label, "` does not exist in the document");
}
SharedString label_repeated_message(Label label) {
  return introspect_label_message(label, "` occurs multiple times in the document");
}

const EmptyIntrospector& EmptyIntrospector::shared() {
  static const EmptyIntrospector instance;
  return instance;
}

MessageResult<Content> EmptyIntrospector::query_unique(const Selector&) const {
  return Err(SharedString("selector does not match any element"));
}

MessageResult<const Content*> EmptyIntrospector::query_label(Label label) const {
  return Err(label_missing_message(label));
}

// Callers get a usable introspector even from an engine without one; label lookups and unique
// queries on it then fail with a message.
const Introspector& introspector_of(const Engine& engine) {
  if (engine.introspector) return *engine.introspector;
  return EmptyIntrospector::shared();
}

}  // namespace runel
