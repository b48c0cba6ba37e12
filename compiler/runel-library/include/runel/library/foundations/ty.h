// Types as values: the static record of every native type, and `Type`, a reference to one.
//
// Records are process-wide statics (`types::int_`, ...), listed once in native_types.def. Their lazy
// parts (the constructor and the scope) are built on first use under a once-guard and live until the
// process ends, so any thread may read them. A `Type` is one pointer: copying is free; two types are
// equal exactly when they refer to the same record, and hashing writes the record's address.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/value_kind.h"
#include "runel/utils/hash.h"
#include "runel/utils/lazy.h"

namespace runel {

struct NativeFuncData;
class Func;
class Value;

struct NativeTypeData {
  std::string_view name;       // the short name, as defined in the global scope: "str"
  std::string_view long_name;  // the name in messages and in the type's text form: "string"
  std::string_view title;      // "String"
  std::string_view (*docs)();  // from the type's definition file, so its text lives in one place
  std::string_view file;   // the library source that defines the type
  std::string_view ident;  // the implementing type: "Str"
  std::span<const std::string_view> keywords;
  // The function run when the type is called; null when the type has none.
  Lazy<const NativeFuncData*> constructor;
  // The associated definitions (methods and constants), reached with a dot; each type's
  // subsystem supplies its builder.
  Lazy<Scope> scope{Scope::deduplicating};
};

class Type {
 public:
  constexpr Type(const NativeTypeData& data)  // NOLINT: implicit by design, a type is its record
      : m_data(&data) {}

  // The type of values of this variant (`none` for the dynamic one, whose payload knows better).
  static Type of_kind(ValueKind kind);
  // The type of the value, which is released.
  static Type construct(Value value);

  const NativeTypeData& data() const { return *m_data; }
  std::string_view short_name() const { return m_data->name; }
  std::string_view long_name() const { return m_data->long_name; }
  std::string_view title() const { return m_data->title; }
  std::string_view docs() const { return m_data->docs(); }
  std::span<const std::string_view> keywords() const { return m_data->keywords; }

  // The constructor as a function value with the detached span, or "type X does not have a
  // constructor".
  MessageResult<Func> constructor() const;
  // The associated definitions, built on first use; valid until the process ends.
  const Scope& scope() const { return m_data->scope.get(); }

  // The text form in messages: the long name.
  std::string_view display() const { return m_data->long_name; }

  template <class H>
  void hash(H& h) const {
    h.write_usize(reinterpret_cast<uintptr_t>(m_data));
  }

  friend bool operator==(Type a, Type b) { return a.m_data == b.m_data; }

 private:
  const NativeTypeData* m_data;
};

static_assert(sizeof(Type) == 8);

namespace types {
#define RUNEL_NATIVE_TYPE(id, ...) extern NativeTypeData id;
#include "runel/library/foundations/native_types.def"
}  // namespace types

// The native function record of `type`, the constructor of the type type.
extern const NativeFuncData kTypeConstructor;

}  // namespace runel
