#include "runel/library/engine/route.h"

#include <array>
#include <string>

#include "runel/memo/cancellation.h"
#include "runel/memo/recorder.h"
#include "runel/utils/fatal.h"

namespace runel {

void Route::decrease() {
  if (m_levels == 0) [[unlikely]]
    fatal("internal error: route level decreased below zero");
  m_levels--;
}

namespace {

u128 hash_answer(bool answer) {
  StableHasher h;
  h.write_u8(answer ? 1 : 0);
  return h.finish128();
}

u128 hash_call(uint8_t kind, uint64_t argument) {
  StableHasher h;
  h.write_u64(kind);
  h.write_u64(argument);
  return h.finish128();
}

// Every memoised layout asks its route these, and records the question and the answer: their
// hashes are made once.
u128 route_answer(bool answer) {
  static const u128 kAnswers[2] = {hash_answer(false), hash_answer(true)};
  return kAnswers[answer ? 1 : 0];
}

// The depth questions at the depths the limits below ask (and the depths left of them).
constexpr size_t kKnownDepths = Route::MAX_CALL_DEPTH + 1;
static_assert(Route::MAX_SHOW_DEPTH < kKnownDepths && Route::MAX_LAYOUT_DEPTH < kKnownDepths);

const std::array<u128, kKnownDepths>& depth_call_hashes() {
  static const std::array<u128, kKnownDepths> hashes = [] {
    std::array<u128, kKnownDepths> out{};
    for (size_t depth = 0; depth < kKnownDepths; depth++) out[depth] = hash_call(1, depth);
    return out;
  }();
  return hashes;
}

}  // namespace

u128 RouteCall::hash128() const {
  if (kind == 1 && argument < kKnownDepths) return depth_call_hashes()[argument];
  return hash_call(kind, argument);
}

u128 RouteTrack::replay(const Route& route, const RouteCall& call) {
  if (call.kind == 0) return route_answer(route.contains(FileId::from_raw(static_cast<uint16_t>(call.argument))));
  return route_answer(route.within(call.argument));
}

bool Route::within(size_t depth) const {
  if (m_recorder != nullptr) {
    bool inside = m_outer == nullptr || m_outer->within(depth);
    // Stored after its record, so that a depth is skipped only once the record that covers it is
    // kept.
    const size_t least = m_least_within.load(std::memory_order_relaxed);
    if (inside && depth >= least) return true;
    RouteCall call{1, depth};
    m_recorder->record(call, call.hash128(), route_answer(inside));
    if (inside) {
      size_t seen = least;
      while (depth < seen && !m_least_within.compare_exchange_weak(seen, depth, std::memory_order_relaxed)) {
      }
    }
    return inside;
  }
  size_t cached = m_cached_bound.load(std::memory_order_relaxed);
  size_t bound = cached > SIZE_MAX - m_levels ? SIZE_MAX : cached + m_levels;
  if (depth >= bound) return true;
  if (m_outer == nullptr) return true;
  if (depth < m_levels) return false;
  // The bound is kept in the outer route's terms, so that it holds across `increase` and
  // `decrease` and the next question at this depth stops here.
  size_t outer_depth = depth - m_levels;
  bool inside = m_outer->within(outer_depth);
  if (inside && outer_depth < cached) {
    // Losing the race is fine: the other thread stored a bound that is just as valid.
    m_cached_bound.compare_exchange_strong(cached, outer_depth, std::memory_order_relaxed);
  }
  return inside;
}

bool Route::contains(FileId id) const {
  for (const Route* route = this; route != nullptr; route = route->m_outer) {
    if (route->m_file == id) return true;
    if (route->m_recorder != nullptr) {
      bool found = route->m_outer != nullptr && route->m_outer->contains(id);
      RouteCall call{0, id.raw()};
      route->m_recorder->record(call, call.hash128(), route_answer(found));
      return found;
    }
  }
  return false;
}

MessageResult<void> Route::check_call_depth() const {
  if (within(MAX_CALL_DEPTH)) return {};
  return Err(SharedString("maximum function call depth exceeded"));
}

HintedResult<void> Route::check_show_depth() const {
  if (within(MAX_SHOW_DEPTH)) return {};
  return Err(HintedString::new_("maximum show rule depth exceeded")
                 .and_hint_str("maybe a show rule matches its own output")
                 .and_hint_str("maybe there are too deeply nested elements"));
}

HintedResult<void> Route::check_layout_depth() const {
  if (within(MAX_LAYOUT_DEPTH)) return {};
  return Err(HintedString::new_("maximum layout depth exceeded")
                 .and_hint_str("try to reduce the amount of nesting in your layout"));
}

bool Route::note_cancelled() {
  memo::note_cancelled();
  return true;
}

Diagnostics Route::cancelled_at(Span span) {
  return HintedString(SharedString("the compilation was cancelled")).into_diagnostics(span);
}

}  // namespace runel
