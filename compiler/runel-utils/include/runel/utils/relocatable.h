// kTriviallyRelocatable<T>: whether a T may be moved by copying its bytes to a new place and
// forgetting the old ones, without running a move constructor or the old one's destructor.
//
// True for trivially copyable types. A handle type (pointers to shared blocks, never a pointer
// into itself) opts in next to its definition; `Value` moves its payloads bytewise and refuses, at
// compile time, a payload type that has not.
#pragma once

#include <type_traits>

namespace runel {

template <class T>
inline constexpr bool kTriviallyRelocatable = std::is_trivially_copyable_v<T>;

}  // namespace runel
