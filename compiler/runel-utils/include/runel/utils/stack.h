// Growing the stack on demand: deep recursion continues on freshly allocated stack segments
// instead of overflowing the thread's stack.
//
// `stack::maybe_grow(red_zone, segment_size, fn)` calls `fn` directly while at least `red_zone`
// bytes of the current stack remain, and otherwise runs it to completion on a new segment of
// `segment_size` bytes before returning its result. The bounds of the stack in use (the thread's
// own stack, or the segment it currently runs on) are tracked per thread, so every thread grows
// independently and no locks are taken. Segments are released when their call returns; a few are
// kept per thread for the next overflow at the same depth.
//
// `fn` must not throw, and must not leave the segment other than by returning (no longjmp out of
// it, no fibers of its own kept across the call).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define RUNEL_STACK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUNEL_STACK_ASAN 1
#endif
#endif

namespace runel::stack {

// Instrumented builds spend several times the stack per frame; callers scale their limits by this.
#if defined(RUNEL_STACK_ASAN)
inline constexpr size_t kScale = 4;
#else
inline constexpr size_t kScale = 1;
#endif

namespace detail {

// The bounds of the stack in use on this thread, kept apart from the rest of the thread's state so
// that the check before every deep call is inline; both bounds zero while they cannot be found
// out. Constant-initialised, so reading it needs no TLS wrapper call.
struct Limit {
  uintptr_t low = 0;
  uintptr_t high = 0;
  bool probed = false;
};
inline constinit thread_local Limit t_limit{};

// Finds out the thread's stack bounds, once per thread.
void probe();

}  // namespace detail

// The bytes left below the caller's frame on the stack in use, or nothing if the thread's stack
// bounds cannot be found out.
[[gnu::always_inline]] inline std::optional<size_t> remaining() {
  if (!detail::t_limit.probed) detail::probe();
  const detail::Limit& limit = detail::t_limit;
  const auto sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  // A stack we do not know (a foreign coroutine, say) counts as unknown, not as roomy.
  if (sp <= limit.low || sp > limit.high) return std::nullopt;
  return sp - limit.low;
}

// Runs `fn(data)` on a new segment of at least `segment_size` bytes and returns when it has
// returned; the segment's bounds are the thread's stack bounds meanwhile.
void run_on_segment(size_t segment_size, void (*fn)(void*), void* data);

template <class F, class R = std::invoke_result_t<F&>>
R maybe_grow(size_t red_zone, size_t segment_size, F&& fn) {
  static_assert(!std::is_reference_v<R>, "the result is moved off the segment, so it cannot be a reference");
  if (std::optional<size_t> left = remaining(); left && *left >= red_zone) return fn();

  if constexpr (std::is_void_v<R>) {
    struct Frame {
      std::remove_reference_t<F>* fn;
    } frame{std::addressof(fn)};
    run_on_segment(segment_size, [](void* p) { (*static_cast<Frame*>(p)->fn)(); }, &frame);
  } else {
    struct Frame {
      std::remove_reference_t<F>* fn;
      std::optional<R> result;
    } frame{std::addressof(fn), std::nullopt};
    run_on_segment(
        segment_size, [](void* p) {
          auto* f = static_cast<Frame*>(p);
          f->result.emplace((*f->fn)());
        },
        &frame);
    return R(std::move(*frame.result));
  }
}

}  // namespace runel::stack
