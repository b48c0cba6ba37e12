/*
 * Builds strings from other values, with a choice of base for integers, and normalizes text
 * through ICU. The `ToStr` cast reduces its input to either an integer or finished text; the
 * integer stays a number because `str::construct` still has to apply the base. `detail::construct`
 * reads the call's arguments and hands them on. The normal forms are cast to and from their names
 * through one shared table.
 */
#include "runel/library/foundations/str_patterns.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <climits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/native.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/version.h"
#include "runel/library/gen/foundations/str.gen.h"
#include "runel/utils/utf8.h"

namespace runel {

namespace {

struct FormName {
  UnicodeNormalForm form;
  std::string_view name;
  std::string_view docs;
};

// `into_value` indexes this table with the enumerator's number, so the entries must stand in the
// order of the enum, or a form would be given another's name.
constexpr FormName kForms[] = {
    {UnicodeNormalForm::NFC, "nfc",
     "Canonical composition where e.g. accented letters are turned into a\nsingle Unicode codepoint."},
    {UnicodeNormalForm::NFD, "nfd",
     "Canonical decomposition where e.g. accented letters are split into a\nseparate base and diacritic."},
    {UnicodeNormalForm::NFKC, "nfkc", "Like NFC, but using the Unicode compatibility decompositions."},
    {UnicodeNormalForm::NFKD, "nfkd", "Like NFD, but using the Unicode compatibility decompositions."},
};

// The instances belong to ICU and must not be deleted. A caller has to check both `status` and the
// pointer, which is null for a value outside the four forms.
const icu::Normalizer2* normalizer(UnicodeNormalForm form, UErrorCode& status) {
  switch (form) {
    case UnicodeNormalForm::NFC: return icu::Normalizer2::getNFCInstance(status);
    case UnicodeNormalForm::NFD: return icu::Normalizer2::getNFDInstance(status);
    case UnicodeNormalForm::NFKC: return icu::Normalizer2::getNFKCInstance(status);
    case UnicodeNormalForm::NFKD: return icu::Normalizer2::getNFKDInstance(status);
  }
  return nullptr;
}

Diagnostics base_error(Span span, HintedString error) { return error.into_diagnostics(span); }

}  // namespace

CastInfo Reflect<UnicodeNormalForm>::input() {
  // The first entry seeds the union, and the loop adds the rest from index 1, so a new row in the
  // table shows up here by itself.
  CastInfo info = CastInfo::value(Value::str(kForms[0].name), kForms[0].docs);
  for (size_t i = 1; i < std::size(kForms); i++) {
    info = std::move(info) + CastInfo::value(Value::str(kForms[i].name), kForms[i].docs);
  }
  return info;
}

// Names must match exactly, so "NFC" in capitals is refused. The test on the kind also leaves out
// symbols, which are not converted to text here.
HintedResult<UnicodeNormalForm> FromValue<UnicodeNormalForm>::from_value(Value v) {
  if (v.kind() == ValueKind::Str) {
    for (const FormName& entry : kForms) {
      if (v.as<Str>().view() == entry.name) return entry.form;
    }
  }
  return Err(Reflect<UnicodeNormalForm>::input().error(v));
}

Value IntoValue<UnicodeNormalForm>::into_value(UnicodeNormalForm form) {
  return Value::str(kForms[static_cast<size_t>(form)].name);
}

CastInfo Reflect<ToStr>::input() {
  return CastInfo::type(types::int_) + CastInfo::type(types::float_) + CastInfo::type(types::decimal) +
         CastInfo::type(types::version) + CastInfo::type(types::bytes) + CastInfo::type(types::label) +
         CastInfo::type(types::type) + CastInfo::type(types::str);
}

// Has to list the same kinds as the switch in `from_value`. It looks at the kind alone, so a true
// answer is no promise: bytes that are not valid UTF-8 pass here and fail in the conversion.
bool Reflect<ToStr>::castable(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Int:
    case ValueKind::Float:
    case ValueKind::Str:
    case ValueKind::Symbol:
    case ValueKind::Version:
    case ValueKind::Bytes:
    case ValueKind::Label:
    case ValueKind::Decimal:
    case ValueKind::Type: return true;
    default: return false;
  }
}

HintedResult<ToStr> FromValue<ToStr>::from_value(Value v) {
  switch (v.kind()) {
    // Kept as a number, since its digits depend on the base, which this cast does not know.
    case ValueKind::Int: return ToStr(v.as<int64_t>());
    case ValueKind::Float: return ToStr(repr::display_float(v.as<double>()));
    case ValueKind::Str: return ToStr(std::move(v).take<Str>());
    case ValueKind::Symbol: return ToStr(v.as<Symbol>().get());
    case ValueKind::Version: return ToStr(Str(v.as<Version>().display()));
    case ValueKind::Bytes: {
      std::string_view text = v.as<Bytes>().as_chars();
      // String methods decode code points without checking them, so bytes must prove to be valid
      // UTF-8 before they become a string.
      if (validate_utf8(text).is_err()) return Err(HintedString(SharedString("bytes are not valid UTF-8")));
      return ToStr(Str(text));
    }
    case ValueKind::Label: return ToStr(Str(v.as<Label>().resolve().as_str()));
    case ValueKind::Decimal: return ToStr(v.as<Decimal>().display());
    case ValueKind::Type: return ToStr(Str(v.as<Type>().long_name()));
    default: return Err(Reflect<ToStr>::input().error(v));
  }
}

namespace str {

// Has no way to report an error: when ICU fails, the text comes back unchanged.
Str normalize(Str self, UnicodeNormalForm form) {
  std::string_view text = self;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* norm = normalizer(form, status);
  // ICU measures texts in 32 bits; a text beyond 2 GiB is left as it is.
  if (U_FAILURE(status) || !norm || text.size() > INT32_MAX) return self;
  std::string out;
  // Only a first guess, as decomposition can lengthen a text: "é" grows from 2 bytes to 3 under
  // NFD. The sink appends to `out`, which grows as needed.
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  // The size check above makes the narrowing to 32 bits lossless.
  norm->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, status);
  if (U_FAILURE(status)) return self;
  return Str(out);
}

SourceResult<Str> construct(ToStr value, Base base) {
  const Str* text = value.text();
  // A null text means that the value holds an integer, which is why `integer()` can be
  // dereferenced without a test.
  if (!text) {
    const int64_t n = *value.integer();
    // Only a positive number can be written as that many repeated digits, so 5 gets the hint `"1"
    // * 5`, while 0 and -5 fall through to the plain range error.
    if (base.given && n > 0 && base.value == 1) {
      HintedString error = HintedString(SharedString("base must be between 2 and 36"))
                               .and_hint_str(fmt::format("generate a unary representation with `\"1\" * {}`", n));
      return Err(base_error(base.span, std::move(error)));
    }
    // Without an explicit base the check is skipped, and the value that `Base` starts out with is
    // used.
    if (base.given && (base.value < 2 || base.value > 36)) {
      return Err(base_error(base.span, HintedString(SharedString("base must be between 2 and 36"))));
    }
    return repr::format_int_with_base(n, base.value);
  }
  // Floats and decimals have already become text by now, so they refuse an explicit base too, even
  // 10.
  if (base.given) return Err(base_error(base.span, HintedString(SharedString("base is only supported for integers"))));
  return *text;
}

namespace detail {

SourceResult<Str> construct(Args& args) {
  ToStr value = RUNEL_TRY(args.expect_positional<ToStr>("value"));
  std::optional<Spanned<int64_t>> given = RUNEL_TRY(args.take_named<Spanned<int64_t>>("base"));
  RUNEL_TRY(finish_native_args(args));
  // The flag records that a base was written at all. `str::construct` needs it to refuse a base on
  // text, which the number alone could not tell it.
  Base base;
  if (given) base = Base{given->v, given->span, true};
  return str::construct(std::move(value), base);
}

}  // namespace detail

}  // namespace str

}  // namespace runel
