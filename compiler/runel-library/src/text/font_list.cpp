/*
 * Converts font family lists between script values and typed form, and hashes and prints them. A
 * list is parsed item by item into families, and a family's optional coverage is parsed in turn as
 * a keyword or a regex; the way back gives the shortest value form. Parsing builds families
 * through one constructor that lowercases the name, so later comparisons and hashes see one
 * spelling. The first error at any level ends the conversion.
 */
#include "runel/library/text/font_list.h"

#include <string_view>
#include <utility>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/block.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dict_settings.h"
#include "runel/library/text/font/lowercase.h"
#include "runel/library/text/regex_value.h"
#include "text/regex_syntax.h"

namespace runel {

namespace {

constexpr std::string_view kLatinInCjk = "latin-in-cjk";
constexpr std::string_view kLatinInCjkDocs = "Covers all codepoints except those used both in Latin and CJK fonts.";

bool is_latin_in_cjk(const Value& v) {
  const SharedString* text = v.try_as<SharedString>();
  return text && text->view() == kLatinInCjk;
}

}  // namespace

// The leading byte keeps the keyword, stored as an absent regex, apart from a pattern.
void Covers::hash(StableHasher& h) const {
  h.write_u8(regex ? 1 : 0);
  if (regex) regex->hash(h);
}

std::string Covers::debug() const { return regex ? "Regex(" + RegexValue{*regex}.debug() + ")" : "LatinInCjk"; }

CastInfo Reflect<Covers>::input() {
  return CastInfo::value(Value::str(kLatinInCjk), kLatinInCjkDocs) + CastInfo::type(types::regex);
}

// True means the type fits, not that conversion succeeds: a regex with an unsuitable pattern is
// castable yet refused by `from_value`.
bool Reflect<Covers>::castable(const Value& v) { return is_latin_in_cjk(v) || Reflect<Regex>::castable(v); }

HintedResult<Covers> FromValue<Covers>::from_value(Value v) {
  if (is_latin_in_cjk(v)) return Covers::latin_in_cjk();
  if (!Reflect<Regex>::castable(v)) return Err(Reflect<Covers>::input().error(v));
  Regex regex = RUNEL_TRY(runel::from_value<Regex>(std::move(v)));
  // The coverage is tested one character at a time, so only single-character patterns make sense.
  auto prepared = regex_syntax::prepare(regex.pattern());
  // A pattern that fails to prepare is refused with the same error, and the short circuit keeps
  // `value()` from being called on it. The pattern `.` passes as Dot and `[a-z]` as Class.
  bool single = prepared.is_ok() && (prepared.value().top == regex_syntax::NodeKind::Literal ||
                                     prepared.value().top == regex_syntax::NodeKind::Dot ||
                                     prepared.value().top == regex_syntax::NodeKind::Class);
  if (!single) {
    return Err(HintedString::new_(SharedString("coverage regex may only use dot, letters, and character classes"))
                   .and_hint_str("the regex is applied to each letter individually"));
  }
  return Covers{std::move(regex)};
}

Value IntoValue<Covers>::into_value(Covers covers) {
  if (covers.regex) return runel::into_value<Regex>(std::move(*covers.regex));
  return Value::str(kLatinInCjk);
}

FontFamily FontFamily::with_coverage(std::string_view name, std::optional<Covers> covers) {
  return FontFamily{SharedString(unicode_lowercase(name)), std::move(covers)};
}

// Null when no coverage is set. Otherwise the pointer leads into this family, valid only while its
// coverage is unchanged, or to a static regex compiled on the first keyword use.
const Regex* FontFamily::covers() const {
  if (!coverage) return nullptr;
  if (coverage->regex) return &*coverage->regex;
  // Everything but the punctuation that Latin and CJK fonts share: those keep the CJK font's form.
  static const Regex kLatinInCjkRegex = Regex::compile("[^·–—‘’“”‥-‧⸺]").value();
  return &kLatinInCjkRegex;
}

void FontFamily::hash(StableHasher& h) const {
  stable_hash(h, name);
  stable_hash(h, coverage);
}

std::string FontFamily::debug() const {
  std::string out = "FontFamily(" + debug_str(name.view());
  if (coverage) out += ", " + coverage->debug();
  return out + ")";
}

HintedResult<FontFamily> FromValue<FontFamily>::from_value(Value v) {
  if (Reflect<Str>::castable(v)) {
    Str name = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
    return FontFamily::with_coverage(name.view(), std::nullopt);
  }
  if (v.kind() == ValueKind::Dict) {
    static constexpr std::string_view kKeys[] = {"name", "covers"};
    Dict dict = v.as<Dict>();
    Value name_value = RUNEL_TRY(dict.take("name"));
    Str name = RUNEL_TRY(runel::from_value<Str>(std::move(name_value)));
    std::optional<Covers> covers = RUNEL_TRY(take_optional<Covers>(dict, "covers"));
    RUNEL_TRY(dict.finish(kKeys));
    return FontFamily::with_coverage(name.view(), std::move(covers));
  }
  return Err(Reflect<FontFamily>::input().error(v));
}

// Gives back a string or a dictionary, the forms `from_value` accepts, but with the name in
// lowercase: "Arial" returns as "arial".
Value IntoValue<FontFamily>::into_value(FontFamily family) {
  if (!family.coverage) return Value(family.name);
  Dict dict;
  dict.insert(Str("name"), Value(family.name));
  dict.insert(Str("covers"), runel::into_value<Covers>(std::move(*family.coverage)));
  return Value(std::move(dict));
}

FontList FontList::default_() { return FontList{{FontFamily::with_coverage("Libertinus Serif", std::nullopt)}}; }

void FontList::hash(StableHasher& h) const { stable_hash(h, families); }

std::string FontList::debug() const { return "FontList(" + debug_of(families) + ")"; }

HintedResult<FontList> FromValue<FontList>::from_value(Value v) {
  if (Reflect<FontFamily>::castable(v)) {
    FontFamily family = RUNEL_TRY(runel::from_value<FontFamily>(std::move(v)));
    return FontList{{std::move(family)}};
  }
  if (v.kind() == ValueKind::Array) {
    FontList list;
    for (const Value& item : v.as<Array>().as_slice()) {
      list.families.push_back(RUNEL_TRY(runel::from_value<FontFamily>(item)));
    }
    // An empty array passes the loop untouched, so it is caught here; a list that comes from
    // parsing therefore holds at least one family.
    if (list.families.empty()) return Err(HintedString::new_(SharedString("font fallback list must not be empty")));
    return list;
  }
  return Err(Reflect<FontList>::input().error(v));
}

Value IntoValue<FontList>::into_value(FontList list) {
  // A lone family becomes a bare value, so a one-item array does not come back as an array. An
  // empty list would give an empty array, which `from_value` refuses.
  if (list.families.size() == 1) return runel::into_value<FontFamily>(std::move(list.families[0]));
  Array array;
  for (FontFamily& family : list.families) array.push(runel::into_value<FontFamily>(std::move(family)));
  return Value(std::move(array));
}

}  // namespace runel
