/*
 * Changes the case of strings at once and of content through a style. A cast first reduces the
 * argument to one of two forms: strings and symbols become a string, none and content become
 * content. `apply` then converts the string directly, or attaches a property that `get` finds in
 * the style chain.
 */
#include "runel/library/text/case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>
#include <utility>

#include "runel/library/gen/text/case.gen.h"
#include "runel/library/gen/text/text.gen.h"

namespace runel {

std::string_view debug_name(Case c) { return c == Case::Lower ? "Lower" : "Upper"; }

SharedString apply_case(Case c, std::string_view text) {
  // The result may differ in length from the input, so it is built anew: upper-casing "ß" gives
  // "SS".
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale: no language's special rules, the same result everywhere.
  if (c == Case::Lower) {
    unicode.toLower(icu::Locale::getRoot());
  } else {
    unicode.toUpper(icu::Locale::getRoot());
  }
  std::string out;
  unicode.toUTF8String(out);
  return SharedString(out);
}

CastInfo Reflect<Caseable>::input() { return CastInfo::type(types::str) + CastInfo::type(types::content); }

// Keep these kinds in step with `from_value` below: one accepted only here would pass the check
// and then fail the cast.
bool Reflect<Caseable>::castable(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Str:
    case ValueKind::Symbol:
    case ValueKind::None:
    case ValueKind::Content: return true;
    default: return false;
  }
}

HintedResult<Caseable> FromValue<Caseable>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Str:
    case ValueKind::Symbol: {
      Str text = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
      return Caseable{std::move(text)};
    }
    case ValueKind::None:
    case ValueKind::Content: {
      Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v)));
      return Caseable{std::move(content)};
    }
    // No case above has run, so `v` has not been moved from and the error can still describe it.
    default: return Err(Reflect<Caseable>::input().error(v));
  }
}

namespace text_case {

Style property(Case c) { return Property::make(TextElem::vtable(), kField, c); }

// Empty when no style sets a case, which is distinct from both Lower and Upper.
std::optional<Case> get(StyleChain styles) {
  if (const Case* c = styles.find_value<Case>(TextElem::vtable(), kField)) return *c;
  return std::nullopt;
}

Value apply(Case c, Caseable input) {
  // A symbol arrives here as a string too, so its result is a string and not a symbol.
  if (Str* text = std::get_if<Str>(&input.v)) return Value::str(apply_case(c, *text));
  return Value(std::move(std::get<Content>(input.v)).styled_with_property(property(c)));
}

Value lower(Caseable text) { return apply(Case::Lower, std::move(text)); }
Value upper(Caseable text) { return apply(Case::Upper, std::move(text)); }

}  // namespace text_case

}  // namespace runel
