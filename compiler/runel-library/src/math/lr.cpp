/*
 * Builds `lr` elements and the callable wrappers that turn an opening bracket into a function. The
 * fixed wrappers such as abs and floor and the table-driven ones meet in build_lr_wrapper, which
 * sets the two delimiter characters around the body as symbols and packs an LrElem.
 * get_lr_wrapper_func leads from a text to a function record, through a table that is built on
 * first use and not changed afterwards. The index into kLrPairs ties a pair's characters, its
 * entry function and its texts together.
 */
#include "runel/library/math/lr.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "math/chars.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/gen/math/lr.gen.h"

namespace runel {

// Several positional contents are one body, separated by comma symbols: `lr(a, b)` reads as the
// math call `lr(a, b)` that wrote the comma.
SourceResult<Content> LrElem::construct(Engine&, Args& args) {
  std::optional<Rel<Length>> size = RUNEL_TRY(args.take_named<Rel<Length>>("size"));
  std::vector<Content> parts = RUNEL_TRY(args.take_all<Content>());
  Content body = parts.empty() ? Content::empty() : parts[0];
  // Starts at 1 because the first part is already the body, so three parts get two commas and a
  // single part gets none.
  for (size_t i = 1; i < parts.size(); i++) {
    body += SymbolElem::packed(SharedString(","));
    body += parts[i];
  }
  return pack(LrElem{size, std::move(body)});
}

Content build_lr_wrapper(Content body, char32_t open, char32_t close, std::optional<Rel<Length>> size) {
  // The delimiters are made here from characters, so the element takes its span from the body
  // alone.
  Span span = body.span();
  Content inner = SymbolElem::packed(SharedString(math_chars::encode(open))) + body +
                  SymbolElem::packed(SharedString(math_chars::encode(close)));
  return pack(LrElem{size, std::move(inner)}).spanned(span);
}

namespace math_lr {

Content abs(std::optional<Rel<Length>> size, Content body) {
  return build_lr_wrapper(std::move(body), U'|', U'|', size);
}
Content norm(std::optional<Rel<Length>> size, Content body) {
  return build_lr_wrapper(std::move(body), U'\u2016', U'\u2016', size);
}
Content floor(std::optional<Rel<Length>> size, Content body) {
  return build_lr_wrapper(std::move(body), U'\u230A', U'\u230B', size);
}
Content ceil(std::optional<Rel<Length>> size, Content body) {
  return build_lr_wrapper(std::move(body), U'\u2308', U'\u2309', size);
}
// Mixes the left floor bracket with the right ceiling bracket, a pair that the floor and ceiling
// wrappers do not cover.
Content round(std::optional<Rel<Length>> size, Content body) {
  return build_lr_wrapper(std::move(body), U'\u230A', U'\u2309', size);
}

}  // namespace math_lr

namespace {

struct WrapperPair {
  char32_t open;
  char32_t close;
};

// The ticked square brackets pair by the tick's corner, not by neighbouring code points; ⎰⎱ opens
// both ways.
constexpr WrapperPair kLrPairs[] = {
    {U'(', U')'},           {U'\u27EE', U'\u27EF'}, {U'\u2987', U'\u2988'}, {U'\u2985', U'\u2986'},
    {U'\u2993', U'\u2994'}, {U'\u2995', U'\u2996'}, {U'{', U'}'},           {U'\u2983', U'\u2984'},
    {U'[', U']'},           {U'\u298D', U'\u2990'}, {U'\u298F', U'\u298E'}, {U'\u27E6', U'\u27E7'},
    {U'\u298B', U'\u298C'}, {U'\u2772', U'\u2773'}, {U'\u27EC', U'\u27ED'}, {U'\u2997', U'\u2998'},
    {U'\u27C5', U'\u27C6'}, {U'\u23B0', U'\u23B1'}, {U'\u23B1', U'\u23B0'}, {U'\u29D8', U'\u29D9'},
    {U'\u29DA', U'\u29DB'}, {U'\u27E8', U'\u27E9'}, {U'\u29FC', U'\u29FD'}, {U'\u2991', U'\u2992'},
    {U'\u2989', U'\u298A'}, {U'\u27EA', U'\u27EB'}, {U'\u231C', U'\u231D'}, {U'\u231E', U'\u231F'},
    {U'|', U'|'},           {U'\u2016', U'\u2016'}, {U'\u2980', U'\u2980'}, {U'\u2999', U'\u2999'},
    {U'\u299A', U'\u299A'},
};
// Sizes the entry array, the lookup array and the loop that fills it, so a new pair needs just its
// row above. Its opening character must not be in the table yet, because the lookup goes by that
// character alone.
constexpr size_t kLrPairCount = std::size(kLrPairs);

// Leftover arguments are not checked: the call reads only what a wrapper knows.
SourceResult<Value> lr_wrapper_call(WrapperPair pair, Args& args) {
  std::optional<Rel<Length>> size = RUNEL_TRY(args.take_named<Rel<Length>>("size"));
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  return into_value<Content>(build_lr_wrapper(std::move(body), pair.open, pair.close, size));
}

// An entry is a bare function pointer, so each pair gets its own instance that knows its characters.
template <size_t I>
SourceResult<Value> call_lr_pair(Engine&, Context&, Args& args) {
  return lr_wrapper_call(kLrPairs[I], args);
}

// Expands the indices into one function address apiece: for 0, 1, 2 the array is call_lr_pair<0>,
// call_lr_pair<1>, call_lr_pair<2>. Position i therefore matches row i of kLrPairs.
template <size_t... I>
constexpr std::array<NativeFuncData::Entry, sizeof...(I)> lr_pair_entries(std::index_sequence<I...>) {
  return {&call_lr_pair<I>...};
}
constexpr std::array<NativeFuncData::Entry, kLrPairCount> kLrEntries = lr_pair_entries(std::make_index_sequence<kLrPairCount>());

// Describes the two arguments that lr_wrapper_call reads, so names and kinds must change in both
// places together.
std::vector<NativeParamInfo> lr_wrapper_params() {
  std::vector<NativeParamInfo> params;
  params.reserve(2);
  params.push_back(NativeParamInfo{
      .input = CastInfo::type(types::relative),
      .name = "size",
      .docs = "The size of the brackets, relative to the height of the wrapped content.\n"
              "\n"
              "Default: The current value of [`lr.size`]($math.lr.size).",
      .file = "",
      .key = "",
      .named = true,
  });
  params.push_back(NativeParamInfo{
      .input = CastInfo::type(types::content),
      .name = "body",
      .docs = "The expression to wrap.",
      .file = "",
      .key = "",
      .positional = true,
      .required = true,
  });
  return params;
}

CastInfo lr_wrapper_returns() { return CastInfo::type(types::content); }

// The records and their texts, sorted by the opening character; never freed, so a record can stand
// wherever a static one does.
struct LrWrapperTable {
  // A deque keeps references to its elements valid while more are added at the end. The title
  // reference is still used after the docs text has been added, which a reallocating vector would
  // break.
  std::deque<std::string> texts;
  // The records live on the heap, so the raw pointers in by_open do not depend on where the deque
  // keeps its slots.
  std::deque<std::unique_ptr<NativeFuncData>> records;
  std::array<std::pair<char32_t, const NativeFuncData*>, kLrPairCount> by_open;
};

const LrWrapperTable& lr_wrapper_table() {
  // A function-local static is initialized once, on the first call, even when several threads
  // arrive together.
  static const LrWrapperTable* const kTable = [] {
    auto* table = new LrWrapperTable();
    for (size_t i = 0; i < kLrPairCount; i++) {
      // For the first row this gives `()`, so the title is "() Left/Right" and the docs are "Wraps
      // an expression in ().".
      std::string pair = math_chars::encode(kLrPairs[i].open) + math_chars::encode(kLrPairs[i].close);
      const std::string& title = table->texts.emplace_back(pair + " Left/Right");
      const std::string& docs = table->texts.emplace_back("Wraps an expression in " + pair + ".");
      table->records.push_back(std::unique_ptr<NativeFuncData>(new NativeFuncData{
          .function = kLrEntries[i],
          .name = "(..) => ..",
          .title = title,
          .docs = docs,
          .keywords = {},
          .file = "math/lr",
          .ident = "",
          .params = Lazy<std::vector<NativeParamInfo>>(lr_wrapper_params),
          .returns = Lazy<CastInfo>(lr_wrapper_returns),
      }));
      table->by_open[i] = {kLrPairs[i].open, table->records.back().get()};
    }
    // kLrPairs is not in code point order, and the binary search in get_lr_wrapper_func needs it.
    // The opening characters are distinct, so an unstable sort gives one fixed result.
    std::sort(table->by_open.begin(), table->by_open.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return table;
  }();
  return *kTable;
}

}  // namespace

// Returns null when the text is not a single character or when that character opens no pair.
const NativeFuncData* get_lr_wrapper_func(std::string_view text) {
  std::optional<char32_t> c = math_chars::single(text);
  if (!c) return nullptr;
  // The ceiling and the floor have functions of their own, and no table is needed for them.
  if (*c == U'\u2308') return &kMathCeil;
  if (*c == U'\u230A') return &kMathFloor;
  const auto& by_open = lr_wrapper_table().by_open;
  auto it = std::lower_bound(by_open.begin(), by_open.end(), *c,
                             [](const auto& entry, char32_t key) { return entry.first < key; });
  // The search stops at the first entry not below the key, which may be another character: `)`
  // lands on `[`, the next opening in the table, and yields null.
  if (it == by_open.end() || it->first != *c) return nullptr;
  return it->second;
}

}  // namespace runel
