// Route: one segment of the chain of nested evaluations, used to stop runaway recursion and
// cyclic imports.
//
// A segment points at the segment it was opened in (none for the root), counts the nesting levels
// it adds and may name the file being evaluated. It owns nothing; the outer segment must outlive
// it, which holds because segments live on the stack of the evaluation that opened them. Inner
// segments point at it by address, so a route is never copied or moved. `within` may be asked from
// several threads at once: the only state it changes is a cached bound, updated atomically; the
// levels and the file are changed only by the thread that owns the segment, before sharing it.
//
// A memoised call runs on a tracked segment: no level of its own, over the caller's route, with a
// recorder. A question that walks past it is answered by the caller's route and recorded with
// what remains of it (the file asked for, the depth left), so the cached result is reused only
// where the caller's route answers alike. Being within a depth implies being within any deeper
// one, so a depth past the least one recorded as within is not recorded again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "runel/library/diag.h"
#include "runel/syntax/file_id.h"
#include "runel/utils/hash.h"

namespace runel {

namespace memo {
template <class Call>
class Recorder;
}  // namespace memo

// A question a tracked segment passed on: 0 `contains` (of a file), 1 `within` (a depth).
struct RouteCall {
  uint8_t kind;
  uint64_t argument;

  // The kind as a word, then the argument.
  u128 hash128() const;
};
using RouteRecorder = memo::Recorder<RouteCall>;

class Route {
 public:
  static constexpr size_t MAX_CALL_DEPTH = 80;
  static constexpr size_t MAX_SHOW_DEPTH = 64;
  static constexpr size_t MAX_LAYOUT_DEPTH = 72;

  // The root is within every limit, so it adds no level. A compile that may be cancelled gives it
  // the flag its canceller sets; every segment over the root reads the same flag.
  static Route root(const std::atomic<bool>* cancel = nullptr) { return Route(nullptr, 0, nullptr, cancel); }
  // A nested segment opened by the evaluator, one level deep.
  static Route extend(const Route& outer) { return Route(&outer, 1); }
  // A segment over `outer` that adds no level: the caller's route continued on another thread,
  // as segments are never copied.
  static Route fork(const Route& outer) { return Route(&outer, 0); }
  // A segment over `outer` that adds no level and records what is asked past it.
  static Route tracked(const Route& outer, RouteRecorder* recorder) { return Route(&outer, 0, recorder); }
  // A new root for work that must not be bounded by `like`'s depth and files, nor recorded by its
  // memo: only the cancel flag carries over, so the work still stops with the compile.
  static Route fresh(const Route& like) { return root(like.m_cancel); }

  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;

  // Names the file this segment evaluates.
  void with_id(FileId id) { m_file = id; }
  void increase() { m_levels++; }
  // Removing a level that was never added is a broken invariant.
  void decrease();

  const Route* outer() const { return m_outer; }
  size_t levels() const { return m_levels; }
  std::optional<FileId> file() const { return m_file; }

  // Whether this segment and those outside it, the root aside, add at most `depth` levels.
  bool within(size_t depth) const;
  // Whether this segment or one outside it evaluates `id`.
  bool contains(FileId id) const;

  // Whether the compile was cancelled: then the work in hand stops with `cancelled_at` and
  // nothing it made is kept. Cheap enough for a loop's every turn.
  bool cancelled() const {
    return m_cancel != nullptr && m_cancel->load(std::memory_order_relaxed) && note_cancelled();
  }
  // The one error of a cancelled compile, "the compilation was cancelled", at `span`.
  static Diagnostics cancelled_at(Span span);

  MessageResult<void> check_call_depth() const;
  HintedResult<void> check_show_depth() const;
  HintedResult<void> check_layout_depth() const;

 private:
  Route(const Route* outer, size_t levels, RouteRecorder* recorder = nullptr, const std::atomic<bool>* cancel = nullptr)
      : m_outer(outer), m_levels(levels), m_recorder(recorder), m_cancel(outer != nullptr ? outer->m_cancel : cancel) {}
  // Tells the memo caches that work stopped here; always true.
  static bool note_cancelled();

  const Route* m_outer;
  size_t m_levels;
  // A depth the outer route is known to be within; asking again at or above it plus the levels
  // skips the walk.
  mutable std::atomic<size_t> m_cached_bound{SIZE_MAX};
  // On a tracked segment, the least depth recorded as within: a deeper one is then within too
  // wherever the recorded one is, and needs no record of its own.
  mutable std::atomic<size_t> m_least_within{SIZE_MAX};
  std::optional<FileId> m_file;
  RouteRecorder* m_recorder;
  const std::atomic<bool>* m_cancel;
};

// Replays a recorded question against the caller's route (memo caches' description of a route).
struct RouteTrack {
  using Call = RouteCall;
  using Base = Route;
  static u128 replay(const Route& route, const RouteCall& call);
};

}  // namespace runel
