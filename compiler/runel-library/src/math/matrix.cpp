/*
 * Converts delimiters and augmentation lines between user values and typed settings, and builds
 * matrix elements and their style rules. Delimiters are checked by the default math class of their
 * character, and a pair can be derived from one delimiter through matching(). MatElem::construct
 * and MatElem::set read their named arguments through the same take_mat_settings. After that,
 * construct turns the remaining arguments into rows, while set turns the settings that were given
 * into styles.
 */
#include "runel/library/math/matrix.h"

#include <fmt/format.h>

#include "math/chars.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/str_methods.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/gen/math/matrix.gen.h"
#include "runel/syntax/spanned.h"
#include "runel/utils/math_class.h"

namespace runel {

namespace {

std::string debug_char(std::optional<char32_t> c) {
  if (!c) return "None";
  return "Some(" + debug_str(math_chars::encode(*c)) + ")";
}

Value delimiter_value(Delimiter delim) {
  if (!delim.get()) return Value::none();
  return into_value<char32_t>(*delim.get());
}

// Names the same three kinds that delimiter_castable accepts and delimiter_from_value handles; the
// three must change together.
CastInfo delimiter_input() {
  return CastInfo::type(types::none) + CastInfo::type(types::symbol) + CastInfo::type(types::str);
}

// Looks at the kind alone. A symbol of several code points passes here and is turned down later by
// delimiter_from_value.
bool delimiter_castable(const Value& v) {
  return v.is_none() || v.kind() == ValueKind::Symbol || v.kind() == ValueKind::Str;
}

}  // namespace

MessageResult<Delimiter> Delimiter::char_(char32_t c) {
  std::optional<MathClass> cls = default_math_class(c);
  // A character without a default class equals none of the three and falls through to the error.
  if (cls == MathClass::Opening || cls == MathClass::Closing || cls == MathClass::Fence) return Delimiter(c);
  return Err(SharedString(fmt::format("invalid delimiter: \"{}\"", math_chars::encode(c))));
}

Delimiter Delimiter::matching() const {
  if (!m_char) return Delimiter();
  char32_t c = *m_char;
  // Square and curly brackets have another character between the two halves: `[` is followed by
  // `\` and `{` by `|`. The neighbour rule below would pick those, so these four are spelled out.
  switch (c) {
    case U'[': return Delimiter(U']');
    case U']': return Delimiter(U'[');
    case U'{': return Delimiter(U'}');
    case U'}': return Delimiter(U'{');
    default: break;
  }
  // Accepts Unicode scalar values: nothing above 0x10FFFF and no surrogates. A neighbour outside
  // that range gives an empty delimiter instead of an invalid character.
  auto valid = [](char32_t n) { return n <= 0x10FFFF && !(n >= 0xD800 && n <= 0xDFFF); };
  std::optional<MathClass> cls = default_math_class(c);
  // For `(`, U+0028, the next code point is `)`, U+0029; the closing case below steps back the
  // same way. Anything else, such as the fence `|`, matches itself.
  if (cls == MathClass::Opening) return valid(c + 1) ? Delimiter(c + 1) : Delimiter();
  if (cls == MathClass::Closing) return c > 0 && valid(c - 1) ? Delimiter(c - 1) : Delimiter();
  return Delimiter(c);
}


std::string Delimiter::debug() const { return "Delimiter(" + debug_char(m_char) + ")"; }

DelimiterPair DelimiterPair::of(char32_t open, char32_t close) {
  // The defaults are built from known delimiters, so the checks cannot fail.
  return DelimiterPair{Delimiter::char_(open).release_value(), Delimiter::char_(close).release_value()};
}

std::string DelimiterPair::debug() const {
  return "DelimiterPair { open: " + open.debug() + ", close: " + close.debug() + " }";
}

// The inner value wins and the outer one can contribute just its stroke. The line offsets are not
// merged, and an inner value that is absent stays absent whatever the outer one holds.
std::optional<Augment> Augment::fold(std::optional<Augment> inner, std::optional<Augment> outer) {
  if (!inner || !outer) return inner;
  // An automatic inner stroke takes the outer one whole, and two custom strokes are folded
  // together. A custom inner stroke over an automatic outer one stays as it is.
  if (inner->stroke.is_auto()) {
    inner->stroke = std::move(outer->stroke);
  } else if (outer->stroke.is_custom()) {
    inner->stroke = Smart<Stroke>::custom(std::move(inner->stroke.custom_value()).fold(std::move(outer->stroke.custom_value())));
  }
  return inner;
}

std::string Augment::debug() const {
  return "Augment { hline: " + debug_of(hline) + ", vline: " + debug_of(vline) + ", stroke: " + debug_of(stroke) +
         " }";
}

HintedResult<Delimiter> delimiter_from_value(Value v) {
  if (v.is_none()) return Delimiter::none();
  if (v.kind() == ValueKind::Symbol) {
    SharedString text = v.as<Symbol>().get();
    std::optional<char32_t> c = math_chars::single(text.view());
    if (!c) return Err(HintedString(SharedString("expected a single-codepoint symbol")));
    // Delimiter::char_ fails with a plain message, which is wrapped to fit the hinted result of
    // this function.
    auto delim = Delimiter::char_(*c);
    if (delim.is_err()) return Err(HintedString(delim.release_error()));
    return delim.release_value();
  }
  if (v.kind() == ValueKind::Str) {
    char32_t c = RUNEL_TRY(from_value<char32_t>(std::move(v)));
    auto delim = Delimiter::char_(c);
    if (delim.is_err()) return Err(HintedString(delim.release_error()));
    return delim.release_value();
  }
  return Err(delimiter_input().error(v));
}

// A single integer counts as a list of one, so 2 and an array holding just 2 give the same
// offsets. In an array, the first item that fails to convert ends the whole conversion.
HintedResult<AugmentOffsets> augment_offsets_from_value(Value v) {
  if (v.kind() == ValueKind::Int) return AugmentOffsets{RUNEL_TRY(from_value<int64_t>(std::move(v)))};
  if (v.kind() == ValueKind::Array) {
    AugmentOffsets offsets;
    for (const Value& item : v.as<Array>().as_slice()) offsets.push_back(RUNEL_TRY(from_value<int64_t>(item)));
    return offsets;
  }
  return Err((CastInfo::type(types::int_) + CastInfo::type(types::array)).error(v));
}

CastInfo Reflect<DelimiterPair>::input() { return CastInfo::type(types::array) + delimiter_input(); }

bool Reflect<DelimiterPair>::castable(const Value& v) { return v.kind() == ValueKind::Array || delimiter_castable(v); }

HintedResult<DelimiterPair> FromValue<DelimiterPair>::from_value(Value v) {
  // One delimiter stands for both sides: `[` gives `[` and `]`, `)` gives `)` and `(`, and none
  // leaves both sides empty.
  if (delimiter_castable(v)) {
    Delimiter open = RUNEL_TRY(delimiter_from_value(std::move(v)));
    return DelimiterPair{open, open.matching()};
  }
  if (v.kind() == ValueKind::Array) {
    std::span<const Value> items = v.as<Array>().as_slice();
    // The castable check lets arrays of any length through, so the length is enforced here.
    if (items.size() != 2) {
      return Err(HintedString(SharedString(fmt::format("expected 2 delimiters, found {}", items.size()))));
    }
    // Both sides are taken as written and are not matched against each other, so `[` with `)` is a
    // valid pair.
    Delimiter open = RUNEL_TRY(delimiter_from_value(items[0]));
    Delimiter close = RUNEL_TRY(delimiter_from_value(items[1]));
    return DelimiterPair{open, close};
  }
  return Err(Reflect<DelimiterPair>::input().error(v));
}

// A pair comes out as an array of two even when it was made from a single delimiter.
Value IntoValue<DelimiterPair>::into_value(DelimiterPair pair) {
  return Value(Array{delimiter_value(pair.open), delimiter_value(pair.close)});
}

CastInfo Reflect<Augment>::input() { return CastInfo::type(types::int_) + CastInfo::type(types::dictionary); }

bool Reflect<Augment>::castable(const Value& v) { return v.kind() == ValueKind::Int || v.kind() == ValueKind::Dict; }

HintedResult<Augment> FromValue<Augment>::from_value(Value v) {
  if (v.kind() == ValueKind::Int) {
    int64_t offset = RUNEL_TRY(runel::from_value<int64_t>(std::move(v)));
    // A bare integer means one vertical line: 2 gives no horizontal offsets, the vertical offset 2
    // and an automatic stroke.
    return Augment{{}, {offset}, Smart<Stroke>::auto_()};
  }
  if (v.kind() == ValueKind::Dict) {
    // A copy: the caller's dictionary stays as it is.
    Dict dict = v.as<Dict>();
    // Keys that are absent leave their fields at the defaults.
    Augment augment;
    if (std::optional<Value> hline = dict.remove("hline")) augment.hline = RUNEL_TRY(augment_offsets_from_value(std::move(*hline)));
    if (std::optional<Value> vline = dict.remove("vline")) augment.vline = RUNEL_TRY(augment_offsets_from_value(std::move(*vline)));
    if (std::optional<Value> stroke = dict.remove("stroke")) {
      augment.stroke = Smart<Stroke>::custom(RUNEL_TRY(runel::from_value<Stroke>(std::move(*stroke))));
    }
    return augment;
  }
  return Err(Reflect<Augment>::input().error(v));
}

Value IntoValue<Augment>::into_value(Augment augment) {
  // Reverses the integer shorthand: a lone vertical line with an automatic stroke becomes a plain
  // integer. Vertical offsets 1 and 3 need the dictionary form, with an empty array for `hline`.
  if (augment.stroke.is_auto() && augment.hline.empty() && augment.vline.size() == 1) return Value(augment.vline[0]);
  auto offsets = [](const AugmentOffsets& list) {
    Array array;
    for (int64_t offset : list) array.push(Value(offset));
    return Value(std::move(array));
  };
  Dict dict;
  dict.insert(Str("hline"), offsets(augment.hline));
  dict.insert(Str("vline"), offsets(augment.vline));
  dict.insert(Str("stroke"), runel::into_value<Smart<Stroke>>(std::move(augment.stroke)));
  return Value(std::move(dict));
}

namespace {

// The named arguments that set and construct share, in field order; `gap` stands in for the row
// and column gaps that are not given themselves.
struct MatSettings {
  std::optional<DelimiterPair> delim;
  std::optional<HAlignment> align;
  // The outer optional tells whether the argument was given, the inner one whether its value was
  // none. Without both levels, an explicit none could not override an earlier setting.
  std::optional<std::optional<Augment>> augment;
  std::optional<Rel<Length>> row_gap;
  std::optional<Rel<Length>> column_gap;
};

SourceResult<MatSettings> take_mat_settings(Args& args) {
  MatSettings s;
  s.delim = RUNEL_TRY(args.take_named<DelimiterPair>("delim"));
  s.align = RUNEL_TRY(args.take_named<HAlignment>("align"));
  s.augment = RUNEL_TRY(args.take_named<std::optional<Augment>>("augment"));
  std::optional<Rel<Length>> gap = RUNEL_TRY(args.take_named<Rel<Length>>("gap"));
  s.row_gap = RUNEL_TRY(args.take_named<Rel<Length>>("row-gap"));
  s.column_gap = RUNEL_TRY(args.take_named<Rel<Length>>("column-gap"));
  // The specific gaps take precedence: with `gap` 1em and `row-gap` 2em, rows get 2em and columns
  // 1em. The value is copied, as both fields may need it.
  if (!s.row_gap) s.row_gap = gap;
  if (!s.column_gap) s.column_gap = gap;
  return s;
}

}  // namespace

SourceResult<Content> MatElem::construct(Engine&, Args& args) {
  MatSettings s = RUNEL_TRY(take_mat_settings(args));
  std::vector<Spanned<Value>> given = RUNEL_TRY(args.take_all<Spanned<Value>>());
  std::vector<std::vector<Content>> rows;
  bool any_array = false;
  // One array among the arguments switches the whole call to a row per argument, so this must be
  // known before any value is converted.
  for (const Spanned<Value>& arg : given) any_array = any_array || arg.v.kind() == ValueKind::Array;
  if (any_array) {
    size_t width = 0;
    for (Spanned<Value>& arg : given) {
      auto array = runel::from_value<Array>(std::move(arg.v));
      // In row mode an argument that does not convert to an array fails the call, with the error
      // placed at that argument's own span.
      if (array.is_err()) return Err(array.error().into_diagnostics(arg.span));
      std::vector<Content> row;
      for (const Value& item : array.value().as_slice()) row.push_back(display(item));
      width = std::max(width, row.size());
      rows.push_back(std::move(row));
    }
    // Runs after the loop because the widest row is known only then. Rows of two and three cells
    // both end up with three, the gap filled with empty content.
    for (std::vector<Content>& row : rows) row.resize(width, Content::empty());
  } else {
    // Without arrays, the values are the cells of a single row; a call with no values still yields
    // one row, with no cells.
    std::vector<Content> row;
    for (Spanned<Value>& arg : given) row.push_back(display(std::move(arg.v)));
    rows.push_back(std::move(row));
  }
  return pack(MatElem{std::move(s.delim), std::move(s.align), std::move(s.augment), std::move(s.row_gap),
                      std::move(s.column_gap), std::move(rows)});
}

SourceResult<Styles> MatElem::set(Engine&, Args& args) {
  MatSettings s = RUNEL_TRY(take_mat_settings(args));
  Styles styles;
  if (s.delim) styles.push(set_delim(std::move(*s.delim)));
  if (s.align) styles.push(set_align(*s.align));
  // An `augment` given as none still counts as given and is pushed, whereas settings left out add
  // no style.
  if (s.augment) styles.push(set_augment(std::move(*s.augment)));
  if (s.row_gap) styles.push(set_row_gap(*s.row_gap));
  if (s.column_gap) styles.push(set_column_gap(*s.column_gap));
  return styles;
}

}  // namespace runel
