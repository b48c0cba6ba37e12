/*
 * Maps the ways of writing an accent to one combining character, and offers a callable wrapper for
 * each known accent. One constant table drives it all: accent_row finds the table row for a text,
 * and that row number then selects the combining character, the function entry and the wrapper
 * record. These lists must therefore stay in the same order. The lookup index and the records are
 * built on first use and kept. Casting a value to an accent uses the same lookup, but also lets an
 * unknown single character through.
 */
#include "runel/library/math/accent.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "math/chars.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/str_methods.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/gen/math/accent.gen.h"

namespace runel {

namespace {

// One accent: the combining character it resolves to, and up to four spacing forms that name it as
// well. Unused slots are empty views, so code that walks them must skip those.
struct AccentRow {
  char32_t combining;
  std::u32string_view spacing[4];
};

// The first row that matches wins, so the order matters where look-alikes could overlap.
constexpr AccentRow kAccents[] = {
    {U'\u0300', {U"\u0060"}},
    {U'\u0301', {U"\u00B4"}},
    {U'\u0302', {U"\u005E", U"\u02C6"}},
    {U'\u0303', {U"\u007E", U"\u223C", U"\u02DC"}},
    {U'\u0304', {U"\u00AF"}},
    {U'\u0305', {U"\u002D", U"\u2013", U"\u203E", U"\u2212"}},
    {U'\u0306', {U"\u02D8"}},
    {U'\u0307', {U"\u002E", U"\u02D9", U"\u22C5"}},
    {U'\u0308', {U"\u00A8"}},
    {U'\u20DB', {}},
    {U'\u20DC', {}},
    {U'\u030A', {U"\u2218", U"\u25CB"}},
    {U'\u030B', {U"\u02DD"}},
    {U'\u030C', {U"\u02C7"}},
    {U'\u20D6', {U"\u2190"}},
    {U'\u20D7', {U"\u2192", U"\u27F6"}},
    {U'\u20E1', {U"\u2194", U"\u2194\uFE0E", U"\u27F7"}},
    {U'\u20D0', {U"\u21BC"}},
    {U'\u20D1', {U"\u21C0"}},
};

constexpr size_t kAccentCount = std::size(kAccents);

struct AccentKey {
  char32_t c;
  // One byte is enough for the table's 19 rows; a table of more than 256 would need a wider type.
  uint8_t row;
};

// Every one-character text that names an accent, sorted by its character; where two rows could
// claim one, the earlier keeps it. Built once, on first use.
std::span<const AccentKey> single_char_keys() {
  static const std::vector<AccentKey> kKeys = [] {
    std::vector<AccentKey> keys;
    auto add = [&](char32_t c, size_t row) {
      // Rows are added in table order, so refusing a character already present is what lets the
      // earlier row win. It has to happen before the sort, which loses that order.
      for (const AccentKey& key : keys) {
        if (key.c == c) return;
      }
      keys.push_back(AccentKey{c, static_cast<uint8_t>(row)});
    };
    for (size_t row = 0; row < kAccentCount; row++) {
      add(kAccents[row].combining, row);
      for (std::u32string_view form : kAccents[row].spacing) {
        // Forms of two characters do not fit this index and are left to the scan in accent_row.
        if (form.size() == 1) add(form[0], row);
      }
    }
    // The binary search in accent_row depends on this order.
    std::sort(keys.begin(), keys.end(), [](AccentKey a, AccentKey b) { return a.c < b.c; });
    return keys;
  }();
  return kKeys;
}

// The row of the accent a text names; -1 for none.
int accent_row(std::string_view text) {
  // No accent is written with more than two characters, so a longer text is none.
  char32_t buffer[2];
  size_t count = 0;
  // decode moves `pos` past the character it reads, while the loop itself counts characters and
  // not bytes.
  for (size_t pos = 0; pos < text.size(); count++) {
    // Stops at a third character before it would be written past the buffer.
    if (count == 2) return -1;
    buffer[count] = math_chars::decode(text, pos);
  }
  if (count == 1) {
    std::span<const AccentKey> keys = single_char_keys();
    // Finds the first key not below the character, which still has to be compared for equality.
    // For a hyphen, U+002D, the key names row 5, whose combining character is U+0305.
    auto it = std::lower_bound(keys.begin(), keys.end(), buffer[0], [](AccentKey key, char32_t c) { return key.c < c; });
    if (it != keys.end() && it->c == buffer[0]) return it->row;
    return -1;
  }
  std::u32string_view chars(buffer, count);
  for (size_t row = 0; row < kAccentCount; row++) {
    for (std::u32string_view form : kAccents[row].spacing) {
      // An empty text also gets here, with a count of 0, and would equal an unused slot without
      // the test for empty. U+2194 followed by U+FE0E matches row 16, the same row as U+2194
      // alone.
      if (!form.empty() && form == chars) return static_cast<int>(row);
    }
  }
  return -1;
}

// A known accent, else the text's one character; `many` is the message for any other length.
HintedResult<Accent> accent_of_text(std::string_view text, std::string_view many) {
  // The table is asked first, so that a circumflex typed as U+005E becomes U+0302 and is not kept
  // as itself.
  if (std::optional<Accent> accent = Accent::combining(text)) return *accent;
  std::optional<char32_t> c = math_chars::single(text);
  if (!c) return Err(HintedString(SharedString(many)));
  // A character outside the table is kept unchanged, so the letter x gives an accent of x.
  return Accent{*c};
}

// Shared body of the wrappers: builds the accent element from the call's arguments. The base is
// required, while `size` and `dotless` stay empty if not given and are passed on that way.
SourceResult<Value> accent_wrapper_call(char32_t accent, Args& args) {
  Content base = RUNEL_TRY(args.expect_positional<Content>("base"));
  std::optional<Rel<Length>> size = RUNEL_TRY(args.take_named<Rel<Length>>("size"));
  std::optional<bool> dotless = RUNEL_TRY(args.take_named<bool>("dotless"));
  return into_value<Content>(pack(AccentElem{std::move(base), Accent{accent}, size, dotless}));
}

// An entry is a bare function pointer, so each accent gets its own instance that knows its character.
template <size_t I>
SourceResult<Value> call_accent_row(Engine&, Context&, Args& args) {
  return accent_wrapper_call(kAccents[I].combining, args);
}

template <size_t... I>
constexpr std::array<NativeFuncData::Entry, sizeof...(I)> accent_entries(std::index_sequence<I...>) {
  // Expands to one function pointer per row, in row order, so entry i applies the accent of row i.
  return {&call_accent_row<I>...};
}
constexpr std::array<NativeFuncData::Entry, kAccentCount> kAccentEntries =
    accent_entries(std::make_index_sequence<kAccentCount>());

// Describes the arguments that accent_wrapper_call takes, so names, types and the positional or
// named flags have to change in both places together.
std::vector<NativeParamInfo> accent_wrapper_params() {
  std::vector<NativeParamInfo> params;
  params.reserve(3);
  params.push_back(NativeParamInfo{
      .input = CastInfo::type(types::content),
      .name = "base",
      .docs = "The base to which the accent is applied.",
      .file = "",
      .key = "",
      .positional = true,
      .required = true,
  });
  params.push_back(NativeParamInfo{
      .input = CastInfo::type(types::relative),
      .name = "size",
      .docs = "The size of the accent, relative to the width of the base.",
      .file = "",
      .key = "",
      .named = true,
  });
  params.push_back(NativeParamInfo{
      .input = CastInfo::type(types::bool_),
      .name = "dotless",
      .docs = "Whether to remove the dot on top of lowercase i and j when adding a top accent.",
      .file = "",
      .key = "",
      .named = true,
  });
  return params;
}

CastInfo accent_wrapper_returns() { return CastInfo::type(types::content); }

// The records and their texts in the accent table's order; never freed, so a record can stand
// wherever a static one does.
struct AccentWrapperTable {
  // A deque keeps its existing elements in place when one is added at the end. The reference to
  // the title must survive the adding of the docs, which it might not in a vector.
  std::deque<std::string> texts;
  std::deque<std::unique_ptr<NativeFuncData>> records;
};

const AccentWrapperTable& accent_wrapper_table() {
  // The static is only a pointer, so no destructor frees the table at exit. Its initializer runs
  // once, even when several threads arrive together.
  static const AccentWrapperTable* const kTable = [] {
    auto* table = new AccentWrapperTable();
    for (size_t i = 0; i < kAccentCount; i++) {
      std::string accent = math_chars::encode(kAccents[i].combining);
      const std::string& title = table->texts.emplace_back("Accent (" + accent + ")");
      const std::string& docs = table->texts.emplace_back("Adds the accent " + accent + " on an expression.");
      table->records.push_back(std::unique_ptr<NativeFuncData>(new NativeFuncData{
          .function = kAccentEntries[i],
          .name = "(..) => ..",
          .title = title,
          .docs = docs,
          .keywords = {},
          .file = "math/accent",
          .ident = "",
          .params = Lazy<std::vector<NativeParamInfo>>(accent_wrapper_params),
          .returns = Lazy<CastInfo>(accent_wrapper_returns),
      }));
    }
    return table;
  }();
  return *kTable;
}

}  // namespace

// Null if the text names no accent. All spellings of an accent lead to the same row and thus to
// the same record pointer.
const NativeFuncData* get_accent_func(std::string_view text) {
  int row = accent_row(text);
  if (row < 0) return nullptr;
  return accent_wrapper_table().records[static_cast<size_t>(row)].get();
}

std::optional<Accent> Accent::combining(std::string_view text) {
  int row = accent_row(text);
  if (row < 0) return std::nullopt;
  return Accent{kAccents[row].combining};
}

// Prints the code point in hexadecimal without padding, so U+0302 shows as 302 between the braces.
std::string Accent::debug() const { return fmt::format("Accent('\\u{{{:x}}}')", static_cast<uint32_t>(c)); }

CastInfo Reflect<Accent>::input() { return CastInfo::type(types::str) + CastInfo::type(types::content); }

bool Reflect<Accent>::castable(const Value& v) { return Reflect<Str>::castable(v) || Reflect<Content>::castable(v); }

HintedResult<Accent> FromValue<Accent>::from_value(Value v) {
  if (Reflect<Str>::castable(v)) {
    Str text = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
    return accent_of_text(text.view(), "expected exactly one character");
  }
  if (Reflect<Content>::castable(v)) {
    Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v)));
    // Of all content only a symbol element carries a text to look up. The cast accepts any content
    // at first, so others are refused here.
    if (!content.is<SymbolElem>()) return Err(HintedString(SharedString("expected a single-codepoint symbol")));
    return accent_of_text(unpack<SymbolElem>(content).text.view(), "expected a single-codepoint symbol");
  }
  // The value was not moved on this path, so the error can still describe it.
  return Err(Reflect<Accent>::input().error(v));
}

// Gives back the stored character and not the original spelling: an accent cast from U+005E comes
// out as U+0302.
Value IntoValue<Accent>::into_value(Accent accent) { return runel::into_value<char32_t>(accent.c); }

}  // namespace runel
