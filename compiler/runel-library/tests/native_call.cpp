/*
 * Builds argument records with predictable spans, runs native entries on them with stub routines,
 * and turns the outcomes into values or strings that tests can compare. A call goes from a list of
 * items through `make_args` into the function's entry, and because spans follow from an item's
 * position, `place` can map a diagnostic back to the argument it points at. The table runners
 * repeat that for each row. Style chains only borrow their lists, so the chain builders all store
 * theirs through `kept_chain`. The last helpers read an element's vtable to construct it, set it
 * or describe its fields and capabilities.
 */
#include "native_call.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/text/text_elem.h"
#include "runel/syntax/path.h"
#include "stub_routines.h"

namespace runel::test_support {

Args make_args(std::vector<Item> items) {
  SharedVec<Arg> args;
  for (size_t i = 0; i < items.size(); i++) {
    std::optional<Str> name;
    if (items[i].name) name = Str(items[i].name);
    // The value and the whole argument share one span, so a test can't tell which of them a
    // diagnostic points at. `FileRecords::make` gives them separate spans.
    args.push(Arg{name, Spanned<Value>(std::move(items[i].value), item_span(i)), item_span(i)});
  }
  return Args(kCall, std::move(args));
}

SourceResult<Value> call(const NativeFuncData& func, std::vector<Item> items) {
  Args record = make_args(std::move(items));
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
  // Neither a location nor styles are known here, so a function that needs context reports its
  // error through this path.
  Context context;
  return func.function(engine, context, record);
}

namespace {

SourceResult<Value> none_entry(Engine&, Context&, Args&) { return Value::none(); }
std::vector<NativeParamInfo> no_params() { return {}; }
CastInfo any_returns() { return CastInfo::any(); }

}  // namespace

NativeFuncData bare_native(std::string_view name, NativeFuncData::Entry entry) {
  return NativeFuncData{
      .function = entry ? entry : none_entry,
      .name = name,
      .title = {},
      .docs = {},
      .keywords = {},
      .file = "test",
      .ident = name,
      .params = Lazy<std::vector<NativeParamInfo>>(no_params),
      .returns = Lazy<CastInfo>(any_returns),
  };
}

void expect_one_error(const Diagnostics& errors, std::string_view message, Span span) {
  // A fatal check in a helper leaves the helper only. It guards the indexing below, but the
  // calling test carries on.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, message);
  EXPECT_EQ(errors[0].span, DiagSpan::from(span));
}

SourceResult<Value> call_positional(const NativeFuncData& func, std::vector<Value> values) {
  std::vector<Item> items;
  items.reserve(values.size());
  for (Value& v : values) items.push_back(pos(std::move(v)));
  return call(func, std::move(items));
}

Value arr(std::initializer_list<Value> items) { return Value(Array(items)); }

Value ints(std::initializer_list<int64_t> values) {
  Array out;
  for (int64_t v : values) out.push(Value(v));
  return Value(std::move(out));
}

Value s(std::string_view text) { return Value::str(text); }

std::string place(const DiagSpan& span, std::string_view item) {
  if (span == DiagSpan::from(kCall)) return "call";
  // Recognises the first 16 positions only; an argument further back reads as "elsewhere". With
  // the item word "arg", the span of position 2 becomes "arg 2".
  for (size_t i = 0; i < 16; i++) {
    if (span == DiagSpan::from(item_span(i))) return std::string(item) + " " + std::to_string(i);
  }
  return "elsewhere";
}

void run_calls(const std::vector<CallCase>& cases, Outcome outcome) {
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The row is const and `call` takes its items by value, so each run consumes a copy and the
    // table stays intact.
    EXPECT_EQ(outcome(call(*c.func, c.items)), c.expected);
  }
}

void run_calls(const NativeFuncData& func, const std::vector<ArgsCase>& cases, Outcome outcome) {
  for (const ArgsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(call(func, c.items)), c.expected);
  }
}

// The path has to be one that `VirtualPath::new_` accepts, since its result is released without a
// check.
FileRecords::FileRecords(std::string_view path)
    : m_file(RootedPath{PathRoot::project(), VirtualPath::new_(path).release_value()}.intern()) {}

Args FileRecords::make(std::vector<Item> items) const {
  SharedVec<Arg> out;
  for (size_t i = 0; i < items.size(); i++) {
    std::optional<Str> name;
    if (items[i].name) name = Str(items[i].name);
    // Item 2 gets its argument at 14 and its value at 15, so tests can tell a diagnostic on the
    // value from one on the whole argument.
    out.push(Arg{name, Spanned<Value>(std::move(items[i].value), value_span(i)), arg_span(i)});
  }
  return Args(call(), std::move(out));
}

StyleChain kept_chain(Styles styles) {
  // Never released: chains onto these lists may be read until the process ends.
  static auto* const kept = new std::deque<Styles>();
  kept->push_back(std::move(styles));
  return StyleChain(kept->back());
}

StyleChain text_size_chain(Abs size) { return kept_chain(Styles::from(TextElem::set_size(TextSize{Length(size)}))); }

StyleChain text_dir_chain(Dir dir) {
  return kept_chain(Styles::from(TextElem::set_dir(TextDir{Smart<Dir>::custom(dir)})));
}

Value dict(std::vector<std::pair<const char*, Value>> entries) {
  Dict out;
  for (auto& [key, value] : entries) out.insert(Str(key), std::move(value));
  return Value(std::move(out));
}

const FieldVtable& field_named(const ContentVtable& element, std::string_view name) {
  for (const FieldVtable& field : element.fields) {
    if (field.name == name) return field;
  }
  // Marks the test as failed without stopping it. A reference still has to be returned, so the
  // first field stands in, which requires an element with at least one field.
  ADD_FAILURE() << element.name << " has no field " << name;
  return element.fields[0];
}

SourceResult<Content> construct_with(const ContentVtable& element, std::vector<Item> items) {
  EngineFixture f;
  Args args = make_args(std::move(items));
  return element.construct(f.engine, args);
}

SourceResult<Styles> set_with(const ContentVtable& element, std::vector<Item> items) {
  EngineFixture f;
  return Element(element).set(f.engine, make_args(std::move(items)));
}

std::vector<std::string> catalogue_fields(const ContentVtable& element) {
  std::vector<std::string> out;
  for (const FieldVtable& f : element.fields) {
    // The first match wins, so the order matters: a synthesized field is Y whatever else it is,
    // and a variadic one is PVR before the positional test is reached. X is left for named fields
    // that can't be set.
    std::string_view mark = f.synthesized            ? " Y"
                            : f.variadic             ? " PVR"
                            : f.positional           ? (f.required ? " PR" : " PS")
                            : f.settable             ? ""
                                                     : " X";
    out.push_back(std::string(f.name) + std::string(mark));
  }
  return out;
}

std::string catalogue_line(const ContentVtable& element) {
  std::string out;
  for (const std::string& field : catalogue_fields(element)) out += (out.empty() ? "" : ", ") + field;
  return out;
}

std::vector<Capability> capabilities_of(const ContentVtable& element) {
  std::vector<Capability> out;
  // Asks about each value from zero up to Outlinable, which works only while that is the last
  // enumerator and the values have no gaps. A capability declared after it would be left out
  // silently.
  for (uint8_t i = 0; i <= static_cast<uint8_t>(Capability::Outlinable); i++) {
    if (Element(element).can(static_cast<Capability>(i))) out.push_back(static_cast<Capability>(i));
  }
  return out;
}

}  // namespace runel::test_support
