#include "runel/library/foundations/ty.h"

#include <string>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/value.h"

namespace runel {

namespace {

const NativeFuncData* no_constructor() { return nullptr; }
// TODO: the constructors of integers, floats, strings and the other types that have one come with
// their types; until then calling them reports a missing constructor.
const NativeFuncData* pending_constructor() { return nullptr; }
const NativeFuncData* type_constructor() { return &kTypeConstructor; }

constexpr const NativeFuncData* (*constructor_init(bool has, bool is_type))() {
  if (is_type) return type_constructor;
  return has ? pending_constructor : no_constructor;
}

SourceResult<Value> type_entry(Engine&, Context&, Args& args) {
  Value value = RUNEL_TRY(args.expect_positional<Value>("value"));
  RUNEL_TRY(std::move(args).finish());
  return Value(Type::construct(std::move(value)));
}

std::vector<NativeParamInfo> type_params() {
  std::vector<NativeParamInfo> params;
  params.push_back(NativeParamInfo{
      .input = CastInfo::any(),
      .name = "value",
      .docs = "The value whose type's to determine.",
      .file = "foundations/ty",
      .key = "Type::construct::value",
      .positional = true,
      .required = true,
  });
  return params;
}

CastInfo type_returns() { return CastInfo::type(types::type); }

}  // namespace

namespace types {
#define RUNEL_NATIVE_TYPE(id, name_, long_name_, title_, ident_, file_, has_ctor) \
  NativeTypeData id{                                                             \
      .name = name_,                                                             \
      .long_name = long_name_,                                                   \
      .title = title_,                                                           \
      .docs = {},                                                                \
      .file = file_,                                                             \
      .ident = ident_,                                                           \
      .keywords = {},                                                            \
      .constructor = Lazy<const NativeFuncData*>(                                \
          constructor_init(has_ctor, std::string_view(#id) == "type")),          \
      .scope = Lazy<Scope>(Scope::deduplicating),                                \
  };
#include "runel/library/foundations/native_types.def"
}  // namespace types

const NativeFuncData kTypeConstructor{
    .function = type_entry,
    .name = "type",
    .title = "Construct",
    .docs = "Determines a value's type.\n\n"
            "Returns the type of the given value, which can be compared with other types or printed.",
    .keywords = {},
    .file = "foundations/ty",
    .ident = "Type::construct",
    .params = Lazy<std::vector<NativeParamInfo>>(type_params),
    .returns = Lazy<CastInfo>(type_returns),
};

Type Type::of_kind(ValueKind kind) {
  switch (kind) {
#define RUNEL_VALUE_KIND(name, type) \
  case ValueKind::name:              \
    return Type(types::type);
#include "runel/library/foundations/value_kind.def"
  }
  return Type(types::none);
}

Type Type::construct(Value value) { return value.ty(); }

MessageResult<Func> Type::constructor() const {
  if (const NativeFuncData* data = m_data->constructor.get()) return Func::native(*data);
  return Err(SharedString(std::string("type ") + std::string(long_name()) + " does not have a constructor"));
}

}  // namespace runel
