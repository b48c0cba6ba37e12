#include "runel/library/foundations/sort.h"

#include <initializer_list>
#include <string>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/ty.h"

namespace runel::array {

namespace {

// A call with the values as positional arguments, placed at the function.
SourceResult<Value> call_with(const Func& func, Engine& engine, Context& context, std::initializer_list<Value> values) {
  Args args(func.span());
  for (const Value& value : values) args.insert(args.items().size(), func.span(), value);
  return func.call_impl(engine, context, std::move(args));
}

}  // namespace

SourceResult<bool> sort_compare_by(const std::optional<Func>& key, const Func& by, Engine& engine, Context& context,
                                   Value a, Value b) {
  if (key) {
    a = RUNEL_TRY(call_with(*key, engine, context, {std::move(a)}));
    b = RUNEL_TRY(call_with(*key, engine, context, {std::move(b)}));
  }
  Value ordered = RUNEL_TRY(call_with(by, engine, context, {std::move(a), std::move(b)}));
  if (const bool* result = ordered.try_as<bool>()) return *result;
  return Err(Diagnostics{CompilerDiagnostic::error_at(
      by.span(), SharedString("expected boolean from `by` function, got " + std::string(ordered.ty().long_name())))});
}

}  // namespace runel::array
