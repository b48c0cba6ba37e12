/*
 * Carries a compiled `Regex` through the language's dynamic values: `into_value` wraps it in a
 * `RegexValue`, and `castable` and `from_value` both find it again through `as_regex`. `construct`
 * compiles a pattern string and turns a failure into one diagnostic at the argument's span.
 */
#include "runel/library/text/regex_value.h"

#include <utility>

#include <fmt/format.h>

#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/gen/text/regex.gen.h"

namespace runel {

Type RegexValue::native_type() { return Type(types::regex); }

SharedString RegexValue::repr() const {
  return SharedString(fmt::format("regex({})", repr::repr_str(regex.pattern()).view()));
}

std::string RegexValue::debug() const { return fmt::format("Regex({})", repr::repr_str(regex.pattern()).view()); }

// Null when `dyn` carries another type, which the casts read as a mismatch. Otherwise the pointer
// reaches into the carried value, so `from_value` copies the regex while `v` is still alive.
const Regex* as_regex(const DynValue& dyn) {
  const RegexValue* carried = dyn.downcast<RegexValue>();
  return carried ? &carried->regex : nullptr;
}

bool Reflect<Regex>::castable(const Value& v) { return v.kind() == ValueKind::Dyn && as_regex(v.as<DynValue>()); }

HintedResult<Regex> FromValue<Regex>::from_value(Value v) {
  if (v.kind() == ValueKind::Dyn) {
    if (const Regex* regex = as_regex(v.as<DynValue>())) return *regex;
  }
  return Err(Reflect<Regex>::input().error(v));
}

Value IntoValue<Regex>::into_value(Regex v) { return Value(DynValue::make(RegexValue{std::move(v)})); }

namespace regex {

SourceResult<Regex> construct(Spanned<Str> regex) {
  MessageResult<Regex> compiled = Regex::compile(regex.v.view());
  if (compiled.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(regex.span, compiled.release_error())});
  return compiled.release_value();
}

}  // namespace regex

}  // namespace runel
