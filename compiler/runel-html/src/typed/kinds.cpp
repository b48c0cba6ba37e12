// The casting forms of the attribute kinds: which values each accepts and the text it writes.
#include <string>

#include "runel/html/attr_type.h"
#include "runel/html/attr_value.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/float.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/foundations/str_methods.h"
#include "runel/library/visualize/color.h"
#include "runel/utils/fatal.h"

namespace runel::html {

namespace {

// Goes through two steps: FromValue checks and converts the value, then IntoAttr writes the text,
// so the integer 5 gives "5". Success always carries a text, even an empty one, so a native kind
// never omits its attribute.
template <class T>
AttrCast cast_native(Value value) {
  HintedResult<T> cast = FromValue<T>::from_value(std::move(value));
  if (cast.is_err()) return Err(cast.release_error());
  return std::optional<SharedString>(IntoAttr::into_attr(cast.release_value()));
}

// Gathers the three functions for T as plain pointers, so that a tag known at run time can reach
// them through kNatives.
template <class T>
constexpr AttrType::Native native_of() {
  return {&Reflect<T>::input, &Reflect<T>::castable, &cast_native<T>};
}

// Indexed by the kind's tag; the first row stands for the flag, which is no native form.
constexpr AttrType::Native kNatives[] = {
    {&Reflect<bool>::input, &Reflect<bool>::castable, nullptr},
    native_of<NoneValue>(),
    native_of<NoneEmpty>(),
    native_of<NoneUndefined>(),
    native_of<AutoValue>(),
    native_of<TrueFalseBool>(),
    native_of<YesNoBool>(),
    native_of<OnOffBool>(),
    native_of<HorizontalDir>(),
    native_of<Str>(),
    native_of<char32_t>(),
    native_of<int64_t>(),
    native_of<uint64_t>(),
    native_of<NonZero<uint64_t>>(),
    native_of<double>(),
    native_of<PositiveF64>(),
    native_of<Datetime>(),
    native_of<Duration>(),
    native_of<Color>(),
    native_of<IconSize>(),
    native_of<ImageCandidate>(),
    native_of<SourceSize>(),
};
// Checks the number of rows but not their order, which must follow the tags of AttrKind.
static_assert(std::size(kNatives) == AttrKind::SourceSize + 1);

// For other separators the returned view points into buffer, so buffer must live as long as the
// view: ';' gives the name ';' in quotes.
std::string_view separator_name(char separator, std::string& buffer) {
  if (separator == ' ') return "space";
  if (separator == ',') return "comma";
  buffer = std::string("'") + separator + "'";
  return buffer;
}

// With shorthand a single item may stand in for the array, so the description joins both inputs.
CastInfo token_list_input(const AttrKind& kind) {
  CastInfo array = Reflect<Array>::input();
  if (!kind.shorthand()) return array;
  return std::move(array) + AttrType::convert(kind.item()).input();
}

// Casts each item and joins the texts. An empty array gives an empty text, not an omitted
// attribute.
AttrCast cast_token_list(const AttrKind& kind, Value value) {
  AttrType item = AttrType::convert(kind.item());
  if (!value.is<Array>()) {
    // castable is asked first, so a value that is neither an array nor an item gets the error that
    // names both forms.
    if (kind.shorthand() && item.castable(value)) return item.cast(std::move(value));
    return Err(token_list_input(kind).error(value));
  }
  Array array = std::move(value).take<Array>();
  char separator = kind.separator();
  std::string out;
  bool first = true;
  for (const Value& element : array) {
    AttrCast cast = item.cast(element);
    // The first item that fails ends the cast with its own error.
    if (cast.is_err()) return cast;
    // List items always write a text.
    SharedString text = cast.release_value().value_or(SharedString());
    // In the joined text such an item would read as two: "a b" in a list separated by spaces.
    // Other characters pass, so an item "a.png 2x" may keep its space in a comma list.
    if (text.view().find(separator) != std::string_view::npos) {
      std::string buffer;
      std::string_view name = separator_name(separator, buffer);
      return Err(HintedString(SharedString("array item may not contain a " + std::string(name)))
                     .and_hint(SharedString("the array attribute will be encoded as a " + std::string(name) +
                                            "-separated string")));
    }
    // A flag is used, not a test for empty out, because the first item may itself be empty: "" and
    // "a" joined by a space give " a".
    if (!first) {
      out += separator;
      // Comma lists get a space after the comma, as in "a, b"; other separators stand alone.
      if (separator == ',') out += ' ';
    }
    first = false;
    out += text.view();
  }
  return std::optional<SharedString>(SharedString(out));
}

}  // namespace

// Chooses the form by tag. The three compound forms have no native row, so their pointer is null
// and must not be used; the flag borrows row 0 for its input and castable.
AttrType AttrType::convert(const AttrKind& kind) {
  switch (kind.tag()) {
    case AttrKind::Flag:
      return AttrType(Form::Flag, kind, &kNatives[0]);
    case AttrKind::KeywordSet:
      return AttrType(Form::KeywordSet, kind, nullptr);
    case AttrKind::OneOf:
      return AttrType(Form::OneOf, kind, nullptr);
    case AttrKind::TokenList:
      return AttrType(Form::TokenList, kind, nullptr);
    default:
      // The remaining tags index kNatives directly, so a new native kind needs its row there at
      // the same position.
      return AttrType(Form::Native, kind, &kNatives[kind.tag()]);
  }
}

// Describes the accepted values, for parameter lists and for the errors that cast builds.
CastInfo AttrType::input() const {
  switch (m_form) {
    case Form::Flag:
    case Form::Native:
      return m_native->input();
    case Form::KeywordSet: {
      std::vector<CastInfo> members;
      for (const AttrKeyword& row : m_kind.keywords()) {
        members.push_back(CastInfo::value(Value::str(row.keyword), row.description));
      }
      return CastInfo::union_(std::move(members));
    }
    case Form::OneOf: {
      // Joined with `+`, so that the keyword sets among the variants flatten into one list.
      std::span<const AttrKind> variants = m_kind.variants();
      // The first variant starts the sum, so a OneOf kind needs at least one.
      CastInfo joined = convert(variants[0]).input();
      for (const AttrKind& variant : variants.subspan(1)) joined = std::move(joined) + convert(variant).input();
      return joined;
    }
    case Form::TokenList:
      return token_list_input(m_kind);
  }
  fatal("unknown attribute form");
}

// Tests a value without converting it. True does not promise that cast succeeds: an array passes
// for a token list even if one of its items is then refused.
bool AttrType::castable(const Value& value) const {
  switch (m_form) {
    case Form::Flag:
    case Form::Native:
      return m_native->castable(value);
    case Form::KeywordSet: {
      // Only a string: a symbol that reads like a keyword is no keyword.
      const Str* text = value.try_as<Str>();
      if (!text) return false;
      for (const AttrKeyword& row : m_kind.keywords()) {
        if (row.keyword == text->view()) return true;
      }
      return false;
    }
    case Form::OneOf:
      for (const AttrKind& variant : m_kind.variants()) {
        if (convert(variant).castable(value)) return true;
      }
      return false;
    case Form::TokenList:
      return value.is<Array>() || (m_kind.shorthand() && convert(m_kind.item()).castable(value));
  }
  fatal("unknown attribute form");
}

// Has three outcomes: an error, no text, which omits the attribute, or a text to write.
AttrCast AttrType::cast(Value value) const {
  switch (m_form) {
    case Form::Flag:
      if (!value.is<bool>()) return Err(input().error(value));
      // False omits the attribute; true writes it with an empty value, since in HTML its presence
      // alone turns it on.
      if (!value.as<bool>()) return std::optional<SharedString>();
      return std::optional<SharedString>(SharedString());
    case Form::Native:
      return m_native->cast(std::move(value));
    case Form::KeywordSet:
      // The value is moved from just in the accepted case, so the error below can still describe
      // it.
      if (castable(value)) return std::optional<SharedString>(std::move(value).take<Str>());
      return Err(input().error(value));
    case Form::OneOf:
      // The first variant that accepts the value decides, even when its conversion then fails.
      for (const AttrKind& variant : m_kind.variants()) {
        // The order of variants matters: a value that two of them accept gets the text of the
        // earlier one.
        AttrType type = convert(variant);
        if (type.castable(value)) return type.cast(std::move(value));
      }
      return Err(input().error(value));
    case Form::TokenList:
      return cast_token_list(m_kind, std::move(value));
  }
  fatal("unknown attribute form");
}

}  // namespace runel::html
