/*
 * Runs function values of each kind, native, element, closure, plugin and pre-applied, through
 * calls, descriptions, casts, equality and timing. A test wraps a record in a Func, builds its
 * arguments with pos, named and args_of, and sends them through a Harness, which supplies the
 * engine and context a call needs. The recording native and the evaluator stub leave what they
 * received in globals, so a test has to read them before its next call overwrites them. Records
 * are compared by address in many checks, which is why they live at namespace scope.
 */
#include "runel/library/foundations/func.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/routines.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/span.h"
#include "runel/timing/timing.h"
#include "stub_routines.h"

namespace runel {
namespace func_test {

// The record, its items and the function each have a span of their own, so a test can tell which
// one a result points at.
const FileId kFile = FileId::from_raw(5);
// The item range 10 to 20 lies inside the call range 0 to 40, as a written argument would, while
// the definition at 50 to 60 overlaps neither.
const Span kCall = Span::from_raw_range(kFile, 0, 40);
const Span kItem = Span::from_raw_range(kFile, 10, 20);
const Span kDefined = Span::from_raw_range(kFile, 50, 60);

// The argument and its value share one span, so an error about either of them points at kItem.
Arg pos(Value value) { return Arg{std::nullopt, Spanned<Value>(std::move(value), kItem), kItem}; }
Arg named(std::string_view name, Value value) {
  return Arg{Str(name), Spanned<Value>(std::move(value), kItem), kItem};
}
// The span defaults to the call's. One test passes a detached span instead to see which place is
// used in its absence.
Args args_of(std::vector<Arg> items, Span span = kCall) {
  SharedVec<Arg> shared;
  for (Arg& arg : items) shared.push(std::move(arg));
  return Args(span, std::move(shared));
}

struct Harness {
  explicit Harness(const Routines& routines = test_support::stub_routines()) : engine{sink, route, routines} {}

  // Sink and route must stay declared before engine: members are initialised in declaration order,
  // and engine is built from both.
  Sink sink;
  Route route = Route::root();
  Engine engine;
  Context context;

  SourceResult<Value> call(const Func& func, Args args) { return func.call_impl(engine, context, std::move(args)); }
};

// Gives the text of the first diagnostic. A success yields a fixed text, so an expected error that
// did not happen shows up as a plain mismatch instead of a read of a missing error.
std::string message(const SourceResult<Value>& result) {
  if (result.is_ok()) return "(succeeded)";
  return result.error()[0].message.str();
}

// What the recording function last received.
struct Received {
  std::vector<Arg> items;
  Span span;
};
Received g_received;

SourceResult<Value> record_entry(Engine&, Context&, Args& args) {
  // The items are copied out before the clear below. Emptying the list is how this entry accepts
  // arguments in any number: whatever an entry leaves behind is rejected by the call as
  // unexpected.
  g_received = Received{std::vector<Arg>(args.items().begin(), args.items().end()), args.span()};
  args.items_mut().clear();
  return Value::none();
}

// Describes two required parameters, but as metadata only: record_entry does not consult the list,
// and tests call it with none, two or three arguments.
std::vector<NativeParamInfo> record_params() {
  std::vector<NativeParamInfo> params;
  for (std::string_view name : {"a", "b"}) {
    params.push_back(NativeParamInfo{
        .input = CastInfo::any(),
        .name = name,
        .docs = {},
        .file = "test",
        .key = {},
        .positional = true,
        .required = true,
    });
  }
  return params;
}

CastInfo any_returns() { return CastInfo::any(); }

const NativeFuncData kRecord{
    .function = record_entry,
    .name = "record",
    .title = "Record",
    .docs = "Keeps what it is given.",
    .keywords = {},
    .file = "test",
    .ident = "record",
    .params = Lazy<std::vector<NativeParamInfo>>(record_params),
    .returns = Lazy<CastInfo>(any_returns),
};

SourceResult<Value> take_one_entry(Engine&, Context&, Args& args) {
  // Removes a single positional argument and leaves the rest in args, which gives the leftover
  // check something to find.
  return RUNEL_TRY(args.expect_positional<Value>("value"));
}

// Borrows the two-parameter description although the entry takes one value. The leftover cases
// depend on what the entry consumes, not on this list.
const NativeFuncData kTakeOne{
    .function = take_one_entry,
    .name = "take-one",
    .title = "Take One",
    .docs = {},
    .keywords = {},
    .file = "test",
    .ident = "take_one",
    .params = Lazy<std::vector<NativeParamInfo>>(record_params),
    .returns = Lazy<CastInfo>(any_returns),
};

// Takes nothing from its arguments, so an element call succeeds with an empty list and fails as
// soon as one argument is passed.
SourceResult<Content> heading_construct(Engine&, Args&) { return Content::empty(); }
std::vector<NativeParamInfo> no_params() { return {}; }

// Position in this array is the field index used by filters: level is 0 and body is 1. Reordering
// the entries changes the numbers expected by the selector tests.
const FieldVtable kHeadingFields[] = {{.name = "level", .settable = true}, {.name = "body", .positional = true, .required = true}};
const ContentVtable kHeading{
    .name = "heading",
    .title = "Heading",
    .docs = "A section heading.",
    .fields = kHeadingFields,
    .construct = heading_construct,
    .params = Lazy<std::vector<NativeParamInfo>>(no_params),
};

// The integer values received, in order.
std::vector<int64_t> ints_of(const std::vector<Arg>& items) {
  std::vector<int64_t> out;
  // Each value must hold an int64_t, so this suits calls whose arguments were all built from
  // integers.
  for (const Arg& arg : items) out.push_back(arg.value.v.as<int64_t>());
  return out;
}

TEST(Func, WithPrependsPreAppliedArgumentsInOrder) {
  Harness h;
  Func f = Func::native(kRecord, kDefined);
  // Goes through the native method record instead of Func::with, so the function itself is the
  // first positional argument and the value to pre-apply comes after it.
  SourceResult<Value> once = h.call(Func::native(kFuncWith), args_of({pos(Value(f)), pos(Value(1))}));
  ASSERT_TRUE(once.is_ok()) << message(once);
  SourceResult<Value> twice = h.call(Func::native(kFuncWith), args_of({pos(*once), pos(Value(2))}));
  ASSERT_TRUE(twice.is_ok()) << message(twice);
  const Func& g = twice->as<Func>();
  EXPECT_EQ(g.kind(), Func::Kind::With);
  // The definition's span passes through both wrappers, although neither with call was given it.
  EXPECT_EQ(g.span(), kDefined);

  ASSERT_TRUE(h.call(g, args_of({pos(Value(3))})).is_ok());
  // 1 comes from the first with, 2 from the second and 3 from the call. Each wrapper has to put
  // its arguments in front of those it receives; appending them would give 3, 2, 1.
  EXPECT_EQ(ints_of(g_received.items), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(g_received.span, kCall);

  // A record without a place of its own takes the wrapped function's.
  ASSERT_TRUE(h.call(g, args_of({}, Span::detached())).is_ok());
  EXPECT_EQ(g_received.span, kDefined);
}

TEST(Func, WithKeepsRepeatedNamedArgumentsPreAppliedFirst) {
  Harness h;
  // Pre-applying does not merge or replace by name. Both x arguments reach the callee, 1 before 2,
  // and it is left to the callee what a repeated name means.
  Func g = Func::native(kRecord).with(args_of({named("x", Value(1))}));
  ASSERT_TRUE(h.call(g, args_of({named("x", Value(2))})).is_ok());
  ASSERT_EQ(g_received.items.size(), 2u);
  EXPECT_EQ(g_received.items[0].name, Str("x"));
  EXPECT_EQ(g_received.items[0].value.v.as<int64_t>(), 1);
  EXPECT_EQ(g_received.items[1].name, Str("x"));
  EXPECT_EQ(g_received.items[1].value.v.as<int64_t>(), 2);
}

TEST(Func, WithDescribesItsInnerFunction) {
  Func inner = Func::native(kRecord);
  // Two layers, the outer one with no arguments, so each description has to be passed down more
  // than one level to reach the record.
  Func g = inner.with(args_of({pos(Value(1))})).with(args_of({}));
  EXPECT_EQ(g.name(), "record");
  EXPECT_EQ(g.docs(), "Keeps what it is given.");
  EXPECT_EQ(g.scope(), &kRecord.scope.get());
  std::vector<ParamInfo> params = g.params().collect();
  ASSERT_EQ(params.size(), 2u);
  // Compared by address: the description points into the record's own list. Parameter a is still
  // listed although the value 1 already fills it.
  EXPECT_EQ(params[0].native_info(), &(*kRecord.params)[0]);
  EXPECT_EQ(params[1].name(), "b");
  ASSERT_TRUE(g.param("b").has_value());
  EXPECT_EQ(g.param("b")->native_info(), &(*kRecord.params)[1]);
  // An unknown name gives an empty optional, not an error.
  EXPECT_FALSE(g.param("c").has_value());
}

TEST(Func, CallRejectsArgumentsLeftOver) {
  struct Case {
    const char* name;
    Func func;
    std::vector<Arg> items;
    const char* expected;
  };
  // In the pre-applied case the entry consumes the bound 1, so the 2 given at the call is left
  // over. A leftover named argument adds its name to the message, while a positional one has none
  // to show.
  const Case cases[] = {
      {"native, positional", Func::native(kTakeOne), {pos(Value(1)), pos(Value(2))}, "unexpected argument"},
      {"native, named", Func::native(kTakeOne), {pos(Value(1)), named("key", Value(2))}, "unexpected argument: key"},
      {"element", Func::from(Element(kHeading)), {pos(Value(1))}, "unexpected argument"},
      {"pre-applied", Func::native(kTakeOne).with(args_of({pos(Value(1))})), {pos(Value(2))}, "unexpected argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    EXPECT_EQ(message(h.call(c.func, args_of(c.items))), c.expected);
  }
}

TEST(Func, ElementCallConstructsContent) {
  Harness h;
  SourceResult<Value> made = h.call(Func::from(Element(kHeading)), args_of({}));
  ASSERT_TRUE(made.is_ok()) << message(made);
  EXPECT_TRUE(made->is<Content>());
  EXPECT_EQ(Func::from(Element(kHeading)).name(), "heading");
  EXPECT_EQ(Func::from(Element(kHeading)).docs(), "A section heading.");
}

TEST(Func, WhereBuildsElementSelectors) {
  Func heading = Func::from(Element(kHeading));
  struct Case {
    const char* name;
    Func self;
    std::vector<Arg> rest;
    std::optional<std::vector<FieldFilter>> filter;  // none: fails
    const char* error;
  };
  // Each filter pairs a field index with a value, in the order the fields were written: body then
  // level gives index 1 before index 0. The label is not in the field table and has the index 255.
  // With no fields the filter is present but empty.
  const Case cases[] = {
      {"known field", heading, {named("level", Value(1))}, std::vector<FieldFilter>{{0, Value(1)}}, ""},
      {"label", heading, {named("label", Value::str("intro"))}, std::vector<FieldFilter>{{255, Value::str("intro")}},
       ""},
      {"written order", heading, {named("body", Value(2)), named("level", Value(1))},
       std::vector<FieldFilter>{{1, Value(2)}, {0, Value(1)}}, ""},
      {"no fields", heading, {}, std::vector<FieldFilter>{}, ""},
      {"unknown field", heading, {named("foo", Value(1))}, std::nullopt,
       "element `heading` does not have field `foo`"},
      {"native function", Func::native(kRecord), {named("level", Value(1))}, std::nullopt,
       "`where()` can only be called on element functions"},
      {"positional", heading, {pos(Value(1))}, std::nullopt, "unexpected argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    // The method takes its receiver as the first positional argument, so the function goes in
    // front of the case's own arguments.
    std::vector<Arg> items = {pos(Value(c.self))};
    items.insert(items.end(), c.rest.begin(), c.rest.end());
    SourceResult<Value> result = h.call(Func::native(kFuncWhere), args_of(items));
    if (!c.filter) {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(message(result), c.error);
      // Leftovers point at themselves; everything else at the call's arguments.
      Span at = std::string_view(c.error) == "unexpected argument" ? kItem : kCall;
      // With the positional case the span is the argument's 10 to 20. For an unknown field or a
      // native receiver it is the whole call, 0 to 40.
      EXPECT_EQ(result.error()[0].span, DiagSpan::from(at));
      continue;
    }
    ASSERT_TRUE(result.is_ok()) << message(result);
    ASSERT_TRUE(result->is<DynValue>());
    EXPECT_EQ(result->ty(), Type(types::selector));
    // The selector travels inside a dynamic value. A downcast to the wrong type would give null,
    // so that is checked before the pointer is used.
    const Selector* selector = result->as<DynValue>().downcast<Selector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->element(), Element(kHeading));
    EXPECT_EQ(selector->filter(), c.filter);
  }
}

TEST(Func, SelectorRepr) {
  // No filter at all, unlike the empty filter that where() gives when called without fields.
  Selector plain = Selector::elem(kHeading, std::nullopt);
  EXPECT_EQ(plain.repr(), "heading");
  Selector filtered = Selector::elem(kHeading, std::vector<FieldFilter>{{0, Value(1)}, {255, Value::str("a")}});
  // Index 0 is turned back into level through the field table and 255 into label. Values print as
  // source text, hence the quotes around the string.
  EXPECT_EQ(filtered.repr(), "heading.where(level: 1, label: \"a\")");
}

TEST(Func, MethodRecords) {
  // The order is part of what is checked: with comes first, then where.
  std::span<const NativeFuncData* const> methods = func_methods();
  ASSERT_EQ(methods.size(), 2u);
  EXPECT_EQ(methods[0], &kFuncWith);
  EXPECT_EQ(methods[1], &kFuncWhere);
  EXPECT_EQ(kFuncWith.ident, "Func::with");
  EXPECT_EQ(kFuncWhere.name, "where");
  EXPECT_EQ(*kFuncWith.returns, CastInfo::type(types::function));
  EXPECT_EQ(*kFuncWhere.returns, CastInfo::type(types::selector));

  struct Case {
    const NativeFuncData* func;
    size_t index;
    std::string_view name, key, docs;
    bool variadic;
  };
  // Keys are built from identifiers, with a trailing underscore in where_ and self_, while the
  // names shown to users have none. So key and name must be checked apart.
  const Case cases[] = {
      {&kFuncWith, 0, "self", "Func::with::self_", "", false},
      {&kFuncWith, 1, "arguments", "Func::with::arguments", "The arguments to apply to the function.", true},
      {&kFuncWhere, 0, "self", "Func::where_::self_", "", false},
      {&kFuncWhere, 1, "fields", "Func::where_::fields", "The fields to filter for.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    ASSERT_EQ(c.func->params->size(), 2u);
    const NativeParamInfo& p = (*c.func->params)[c.index];
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.key, c.key);
    EXPECT_EQ(p.docs, c.docs);
    EXPECT_EQ(p.file, "foundations/func");
    // The variadic flag also picks the expected input: a receiver must be a function, whereas the
    // collected arguments may be anything.
    EXPECT_EQ(p.input, c.variadic ? CastInfo::any() : CastInfo::type(types::function));
    // A variadic parameter is still marked positional and required, and has no default, even
    // though where() accepts a call with no fields.
    EXPECT_TRUE(p.positional && p.required);
    EXPECT_FALSE(p.named);
    EXPECT_EQ(p.variadic, c.variadic);
    EXPECT_TRUE(p.default_ == nullptr);
  }
}

TEST(Func, PluginFunctions) {
  Func f = Func::from(PluginFunc{Plugin::unloaded(Bytes::from_string("asm")), "run"});
  EXPECT_EQ(f.name(), "run");
  EXPECT_FALSE(f.docs().has_value());
  EXPECT_EQ(f.scope(), nullptr);
  std::vector<ParamInfo> params = f.params().collect();
  // A plugin function describes one nameless parameter. Looking up the export name or an empty
  // string must therefore find nothing.
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].kind(), ParamInfo::Kind::PluginParam);
  EXPECT_FALSE(params[0].name().has_value());
  EXPECT_FALSE(f.param("run").has_value());
  EXPECT_FALSE(f.param("").has_value());

  Harness h;
  // Arguments are cast to bytes before the plugin runs, so an integer fails with a cast error even
  // though the plugin is not loaded. An empty Bytes value passes the cast and reaches the load
  // error.
  EXPECT_EQ(message(h.call(f, args_of({pos(Value(1))}))), "expected bytes, found integer");
  SourceResult<Value> run = h.call(f, args_of({pos(Value(Bytes()))}));
  ASSERT_TRUE(run.is_err());
  // rfind with position 0 can match at the start alone, so this tests a prefix and leaves the rest
  // of the message open.
  EXPECT_EQ(message(run).rfind("internal error: plugin was never loaded", 0), 0u);
  EXPECT_EQ(run.error()[0].span, DiagSpan::from(kCall));
}

TEST(Func, CastsIntoFunctions) {
  HintedResult<Func> func = from_value<Func>(Value(Func::native(kRecord)));
  ASSERT_TRUE(func.is_ok());
  EXPECT_EQ(func->native_data(), &kRecord);
  // A type casts to its constructor function, so the result is the constructor's record and not a
  // wrapper around the type.
  HintedResult<Func> ctor = from_value<Func>(Value(Type(types::type)));
  ASSERT_TRUE(ctor.is_ok());
  EXPECT_EQ(ctor->native_data(), &kTypeConstructor);

  struct Case {
    const char* name;
    Value value;
    const char* error;
  };
  // A type and a symbol can be callable, so they fail with reasons of their own. An integer gets
  // the general type mismatch.
  const Case cases[] = {
      {"type without constructor", Value(Type(types::length)), "type length does not have a constructor"},
      {"symbol", Value(Symbol::single("x")), "symbol x is not callable"},
      {"integer", Value(1), "expected function, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintedResult<Func> result = from_value<Func>(c.value);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().message(), c.error);
    EXPECT_TRUE(result.error().hints().empty());
  }
}

// Atomic because both threads would increment it if the lazy list failed to hold one of them back.
std::atomic<int> g_param_builds{0};
std::vector<NativeParamInfo> slow_params() {
  g_param_builds++;
  // Long enough for the second thread to arrive while the first is still building.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return record_params();
}

// Needs a record of its own: the list of kRecord may already have been built by an earlier test,
// and then no thread would run the builder.
const NativeFuncData kSlowParams{
    .function = record_entry,
    .name = "slow",
    .title = "Slow",
    .docs = {},
    .keywords = {},
    .file = "test",
    .ident = "slow",
    .params = Lazy<std::vector<NativeParamInfo>>(slow_params),
    .returns = Lazy<CastInfo>(any_returns),
};

TEST(Func, NativeParametersAreBuiltOnceAcrossThreads) {
  // Each thread writes its own slot, and the slots are read after both joins, so they need no
  // lock.
  size_t seen[2] = {0, 0};
  std::thread first([&] { seen[0] = Func::native(kSlowParams).params().collect().size(); });
  std::thread second([&] { seen[1] = Func::native(kSlowParams).params().collect().size(); });
  first.join();
  second.join();
  EXPECT_EQ(g_param_builds.load(), 1);
  EXPECT_EQ(seen[0], 2u);
  EXPECT_EQ(seen[1], 2u);
}

// The first Closure node in the tree, depth first.
std::optional<SyntaxNode> find_closure(const SyntaxNode& node) {
  // Returns at the first match without looking inside it, so an outer closure wins over one nested
  // in it. A tree with none gives an empty optional.
  if (node.kind() == SyntaxKind::Closure) return node;
  for (const SyntaxNode& child : node.children()) {
    if (std::optional<SyntaxNode> found = find_closure(child)) return found;
  }
  return std::nullopt;
}

Func closure_of(std::string_view code, std::vector<Value> defaults) {
  std::optional<SyntaxNode> node = find_closure(parse_code(code));
  // ASSERT macros need a void function, so a missing closure is recorded as a failure and an empty
  // node stands in to let the function return.
  if (!node) ADD_FAILURE() << "no closure in " << code;
  return Func::from(Closure{ClosureNode{ClosureNode::Kind::Closure, node.value_or(SyntaxNode())}, std::move(defaults)});
}

TEST(Func, ClosureParameters) {
  // The default comes from the list passed here, one value for the one named parameter y; the 2 in
  // the source text is not evaluated by this test.
  Func f = closure_of("(x, (a, b), y: 2, ..rest) => x", {Value(2)});
  EXPECT_FALSE(f.name().has_value());
  EXPECT_FALSE(f.docs().has_value());
  EXPECT_EQ(f.scope(), nullptr);
  EXPECT_TRUE(f.span().is_detached());

  struct Expected {
    ClosureParam::Kind kind;
    std::optional<std::string_view> name;
    Value default_;
  };
  // The pattern (a, b) is one positional parameter without a name of its own, which is why looking
  // up a finds nothing further down.
  const Expected expected[] = {
      {ClosureParam::Kind::Positional, "x", Value()},
      {ClosureParam::Kind::Positional, std::nullopt, Value()},
      {ClosureParam::Kind::Named, "y", Value(2)},
      {ClosureParam::Kind::Sink, "rest", Value()},
  };
  std::vector<ParamInfo> params = f.params().collect();
  // Stops the test on a different count, since the loop indexes expected by the position in
  // params.
  ASSERT_EQ(params.size(), std::size(expected));
  for (size_t i = 0; i < params.size(); i++) {
    SCOPED_TRACE(i);
    ASSERT_EQ(params[i].kind(), ParamInfo::Kind::Closure);
    const ClosureParam& param = *params[i].closure_param();
    EXPECT_EQ(param.kind, expected[i].kind);
    EXPECT_EQ(params[i].name(), expected[i].name);
    EXPECT_EQ(param.default_, expected[i].default_);
  }
  EXPECT_EQ(f.param("y")->closure_param()->default_, Value(2));
  EXPECT_FALSE(f.param("a").has_value());
}

TEST(Func, ClosureNamesAndContextClosures) {
  EXPECT_EQ(closure_of("let f(x, ..) = x", {}).name(), "f");
  // A bare .. still counts as a parameter: it is a sink without a name, where ..rest above has
  // one.
  std::vector<ParamInfo> bare = closure_of("let f(x, ..) = x", {}).params().collect();
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_EQ(bare[1].closure_param()->kind, ClosureParam::Kind::Sink);
  EXPECT_FALSE(bare[1].name().has_value());

  // A context closure takes its node from any code, here a sum, so there is no parameter list to
  // read and no name to find.
  Func context = Func::from(Closure{ClosureNode{ClosureNode::Kind::Context, parse_code("1 + 2")}, {}});
  EXPECT_FALSE(context.name().has_value());
  EXPECT_TRUE(context.params().collect().empty());
}

struct ClosureCall {
  // The pointers are kept for identity checks, and are good while the caller's function and
  // routines live. The arguments arrive by value and die with the stub, so just their number is
  // stored.
  const Func* func = nullptr;
  const ClosureRecord* closure = nullptr;
  const Routines* routines = nullptr;
  size_t items = 0;
};
ClosureCall g_closure_call;

SourceResult<Value> eval_closure_stub(const Func& func, const ClosureRecord& closure, const Routines& routines,
                                      const World*, const Library*, const Introspector*, const TraceTarget*, Sink&, const Route&,
                                      Context&,
                                      Args args) {
  g_closure_call = ClosureCall{&func, &closure, &routines, args.items().size()};
  return Value(7);
}

TEST(Func, ClosureCallsGoToTheEvaluator) {
  Func f = closure_of("(x) => x", {});
  Routines routines = test_support::stub_routines();
  // Replaced before the harness is built. The table stays a named local because the evaluator
  // receives its address, which is compared below.
  routines.eval_closure = eval_closure_stub;
  Harness h(routines);
  SourceResult<Value> result = h.call(f, args_of({pos(Value(1)), pos(Value(2))}));
  ASSERT_TRUE(result.is_ok()) << message(result);
  EXPECT_EQ(*result, Value(7));
  // The evaluator must get the caller's own function and record, not copies.
  EXPECT_EQ(g_closure_call.func, &f);
  EXPECT_EQ(g_closure_call.closure, f.closure());
  EXPECT_EQ(g_closure_call.routines, &routines);
  // Two arguments for a closure with one parameter still succeed: the count is not checked before
  // the evaluator, which receives them all.
  EXPECT_EQ(g_closure_call.items, 2u);
}

TEST(Func, EqualityIgnoresSpans) {
  Func closure = closure_of("(x) => x", {});
  // Binds no arguments and still differs from the bare function, as the last case shows.
  Func with = Func::native(kRecord).with(args_of({}));
  struct Case {
    const char* name;
    Func a, b;
    bool equal;
  };
  // The closure parsed a second time is equal, so sharing a record is not required. Renaming x to
  // y makes another function, because syntax is compared and not behaviour.
  const Case cases[] = {
      {"native, other span", Func::native(kRecord), Func::native(kRecord, kDefined), true},
      {"other native", Func::native(kRecord), Func::native(kTakeOne), false},
      {"element", Func::from(Element(kHeading)), Func::from(Element(kHeading)).spanned(kDefined), true},
      {"closure copy", closure, closure, true},
      {"closure of the same syntax and place", closure, closure_of("(x) => x", {}), true},
      {"closure of other syntax", closure, closure_of("(y) => y", {}), false},
      {"pre-applied copy", with, with, true},
      {"pre-applied and inner", with, Func::native(kRecord), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(Value(c.a) == Value(c.b), c.equal);
  }
}

TEST(Func, CallsAreTimedAsNestedScopes) {
  Harness h;
  // One wrapper around a native gives two calls, and so two scopes. Events left from earlier are
  // dropped before recording starts.
  Func g = Func::native(kRecord).with(args_of({}));
  (void)timing_events_take();
  set_timing_enabled(true);
  SourceResult<Value> result = h.call(g, args_of({}));
  // Switched off before the assertion, so a failing call cannot leave timing on for later tests.
  set_timing_enabled(false);
  ASSERT_TRUE(result.is_ok());
  std::vector<TimingEventKind> kinds;
  for (const TimingEvent& event : timing_events_take()) {
    // Other scopes may be recorded during the call, so events are picked by name.
    if (std::string_view(event.name) == "func call") kinds.push_back(event.kind);
  }
  // Two starts before two ends show that the native runs inside the wrapper's scope. Calls one
  // after the other would give start, end, start, end.
  EXPECT_EQ(kinds, (std::vector<TimingEventKind>{TimingEventKind::Start, TimingEventKind::Start,
                                                 TimingEventKind::End, TimingEventKind::End}));
}

}  // namespace func_test
}  // namespace runel
