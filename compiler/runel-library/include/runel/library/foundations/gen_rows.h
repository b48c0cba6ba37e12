// What the generated records share, so that each field or parameter is a row of data where it
// can be: the slots of fields that hold nothing to read, compare or fill in, and the parameter rows
// of native functions with the one function that turns them into parameter lists. Only generated
// sources read this header.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runel/library/foundations/native_func.h"
#include "runel/utils/sparse.h"

namespace runel {

class Content;
class StyleChain;
class Value;

// Field slots: a stored field that is always set (required), one that is never stored (external
// or a style property only), and the empty answers of fields without style values.
bool field_always_set(const Content& content);
bool field_never_set(const Content& content);
std::optional<Value> field_no_value(const Content& content);
std::optional<Value> field_no_value_with_styles(const Content& content, StyleChain styles);
std::optional<Value> field_no_style_value(StyleChain styles);
void field_nothing_to_materialize(Content& content, StyleChain styles);
bool field_always_equal(const Content& a, const Content& b);

// Fills a field left unset with its value from the styles. A field kept out of line shares one
// lasting record of its default where the value is the default, as it is for nearly every
// element: a record per element and field came to megabytes in a long document.
template <class T, const T& (*Default)()>
void fill_unset_field(FieldSlot<T>& slot, T value) {
  if constexpr (std::is_same_v<FieldSlot<T>, Sparse<T>>) {
    static const Sparse<T> lasting_default = Sparse<T>::lasting(Default());
    if (value == *lasting_default) {
      slot = lasting_default;
      return;
    }
  }
  slot = std::move(value);
}

// One parameter of a native function, constant-initialised; the file is the function's.
struct NativeParamRow {
  CastInfo (*input)() = nullptr;
  std::string_view name = {};
  std::string_view docs = {};
  std::string_view key = {};
  Value (*default_)() = nullptr;
  bool positional = false;
  bool named = false;
  bool variadic = false;
  bool required = false;
};

std::vector<NativeParamInfo> native_params(std::span<const NativeParamRow> rows, std::string_view file);

}  // namespace runel
