#include "runel/library/foundations/sort.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/compare.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/array.gen.h"

namespace runel::array {

namespace {

// A stable bottom-up merge sort. Each pass moves every element exactly once between the items and
// a buffer and takes the right run's head only when `less(right, left)` holds, so the result is a
// permutation of the input, and the sort ends, whatever the predicate answers.
template <class T, class Less>
void merge_sort(std::span<T> items, Less&& less) {
  size_t n = items.size();
  if (n < 2) return;
  std::vector<T> buffer(n);
  std::span<T> src = items;
  std::span<T> dst = buffer;
  for (size_t width = 1; width < n; width *= 2) {
    size_t out = 0;
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n);
      size_t hi = std::min(lo + 2 * width, n);
      size_t l = lo, r = mid;
      while (l < mid && r < hi) dst[out++] = less(src[r], src[l]) ? std::move(src[r++]) : std::move(src[l++]);
      while (l < mid) dst[out++] = std::move(src[l++]);
      while (r < hi) dst[out++] = std::move(src[r++]);
    }
    std::swap(src, dst);
    if (width > n / 2) break;
  }
  if (src.data() != items.data()) std::move(src.begin(), src.end(), items.begin());
}

// The first error of a sort; later ones are dropped.
struct ErrorSlot {
  std::optional<Diagnostics> error;

  void put(Diagnostics diagnostics) {
    if (!error) error = std::move(diagnostics);
  }
};

SourceResult<Value> sort_key(const std::optional<Func>& key, Engine& engine, Context& context, const Value& item) {
  if (!key) return item;
  return call_func(*key, engine, context, item);
}

}  // namespace

SourceResult<bool> sort_compare_by(const std::optional<Func>& key, const Func& by, Engine& engine, Context& context,
                                   Span span, Value a, Value b) {
  if (key) {
    a = RUNEL_TRY(call_func(*key, engine, context, std::move(a)));
    b = RUNEL_TRY(call_func(*key, engine, context, std::move(b)));
  }
  Value ordered = RUNEL_TRY(call_func(by, engine, context, std::move(a), std::move(b)));
  if (const bool* result = ordered.try_as<bool>()) return *result;
  return Err(Diagnostics{CompilerDiagnostic::error_at(
      span, SharedString("expected boolean from `by` function, got " + std::string(ordered.ty().long_name())))});
}

SourceResult<Array> sorted(Engine& engine, Context& context, Span span, Array self_, std::optional<Func> key,
                           std::optional<Func> by) {
  ErrorSlot slot;
  if (!by) {
    // Sorted in the array's own storage, copied first only when another holder shares it.
    SharedVec<Value> items = std::move(self_).into_items();
    const char* hint = key ? "consider defining the comparison with `by` or choosing a different `key`"
                           : "consider choosing a `key` or defining the comparison with `by`";
    merge_sort(items.make_mut(), [&](const Value& a, const Value& b) {
      SourceResult<Value> ka = sort_key(key, engine, context, a);
      SourceResult<Value> kb = sort_key(key, engine, context, b);
      if (ka.is_err()) slot.put(ka.release_error());
      if (kb.is_err()) slot.put(kb.release_error());
      if (ka.is_err() || kb.is_err()) return false;
      MessageResult<std::strong_ordering> order = ops::compare(*ka, *kb);
      if (order.is_err()) {
        slot.put(Diagnostics{CompilerDiagnostic::error_at(span, order.release_error()).and_hint_str(hint)});
        return false;
      }
      return *order == std::strong_ordering::less;
    });
    if (slot.error) return Err(std::move(*slot.error));
    return Array(std::move(items));
  }
  // Positions let the user function always see two elements in their input order.
  std::vector<std::pair<size_t, Value>> pairs;
  pairs.reserve(self_.size());
  for (Value& item : std::move(self_).into_values()) pairs.emplace_back(pairs.size(), std::move(item));
  auto in_order = [&](const Value& x, const Value& y) {
    return sort_compare_by(key, *by, engine, context, span, x, y);
  };
  merge_sort(std::span(pairs), [&](const std::pair<size_t, Value>& p, const std::pair<size_t, Value>& q) {
    if (p.first == q.first) return false;
    bool forward = p.first < q.first;
    SourceResult<bool> answer = forward ? in_order(p.second, q.second) : in_order(q.second, p.second);
    if (answer.is_err()) {
      slot.put(answer.release_error());
      return false;
    }
    return forward ? *answer : !*answer;
  });
  if (slot.error) return Err(std::move(*slot.error));
  Array out;
  out.reserve(pairs.size());
  for (auto& [_, item] : pairs) out.push(std::move(item));
  return out;
}

}  // namespace runel::array
