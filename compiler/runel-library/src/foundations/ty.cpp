/*
 * Defines the records of the native types and the operations on Type that read them. One list file
 * is expanded twice, first to declare the builder functions for each type and then to define the
 * records that refer to them, so the declarations have to come first. Another list maps each value
 * kind to its record.
 */
#include "runel/library/foundations/ty.h"

#include <string>

#include "runel/library/foundations/func.h"
#include "runel/library/foundations/value.h"
#include "runel/library/gen/foundations/ty.gen.h"

namespace runel {

// The builders of each record's constructor and scope: generated for the types that definition
// files describe, defaults for the others.
#define RUNEL_NATIVE_TYPE(id, ...)             \
  std::string_view type_docs_##id();             \
  const NativeFuncData* type_constructor_##id(); \
  Scope type_scope_##id();
#include "runel/library/foundations/native_types.def"

namespace ty {

Type construct(Value value) { return Type::construct(std::move(value)); }

}  // namespace ty

namespace types {
// Constructor and scope are given as functions inside Lazy, so defining a record does not run
// them; constructor() asks for the result through get().
#define RUNEL_NATIVE_TYPE(id, name_, long_name_, title_, ident_, file_, has_ctor) \
  NativeTypeData id{                                                             \
      .name = name_,                                                             \
      .long_name = long_name_,                                                   \
      .title = title_,                                                           \
      .docs = type_docs_##id,                                                    \
      .file = file_,                                                             \
      .ident = ident_,                                                           \
      .keywords = {},                                                            \
      .constructor = Lazy<const NativeFuncData*>(type_constructor_##id),          \
      .scope = Lazy<Scope>(type_scope_##id),                                      \
  };
#include "runel/library/foundations/native_types.def"
}  // namespace types

Type Type::of_kind(ValueKind kind) {
  switch (kind) {
#define RUNEL_VALUE_KIND(name, type) \
  case ValueKind::name:              \
    return Type(types::type);
#include "runel/library/foundations/value_kind.def"
  }
  // The switch has a case for each kind in the list and no default. This return serves a value
  // outside those cases.
  return Type(types::none);
}

Type Type::construct(Value value) { return value.ty(); }

MessageResult<Func> Type::constructor() const {
  // A type without a constructor yields a null pointer here, which becomes an error that names the
  // type.
  if (const NativeFuncData* data = m_data->constructor.get()) return Func::native(*data);
  return Err(SharedString(std::string("type ") + std::string(long_name()) + " does not have a constructor"));
}

}  // namespace runel
