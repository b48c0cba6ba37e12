// Running deeply nested calls without overflowing the thread's stack.
#pragma once

#include <type_traits>
#include <utility>

namespace runel {

// Runs `run(data)` on the current stack while at least 32 KiB of it remain, else on a fresh 2 MiB
// segment of the same thread, released when `run` returns. `run` must return normally.
void with_enough_stack(void (*run)(void*), void* data);

template <class F>
void with_enough_stack(F&& body) {
  using Body = std::remove_reference_t<F>;
  with_enough_stack([](void* data) { (*static_cast<Body*>(data))(); }, static_cast<void*>(&body));
}

}  // namespace runel
