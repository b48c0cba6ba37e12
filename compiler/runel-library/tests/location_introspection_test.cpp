// `here`, `query`, `locate` and the location methods as the evaluator calls them, against
// stand-in introspectors; the position dictionary cast and the link destinations that use it.
#include "runel/library/introspection/location_introspection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/gen/introspection/location.gen.h"
#include "runel/library/gen/introspection/query.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/introspection/location_value.h"
#include "runel/library/introspection/query.h"
#include "runel/library/layout/length.h"

namespace runel {
namespace location_introspection_test {

using test_support::EngineFixture;
using test_support::item_span;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;

const Location kAt(u128{0x51});
const Location kUnknown(u128{0x52});

Value loc_value(Location location) { return IntoValue<Location>::into_value(location); }
// Wraps the heading element as a function value, the form in which `query` and `locate` receive it
// here before casting it to a selector.
Value heading_func() { return Value(Func::from(Element(HeadingElem::vtable()))); }

// One document: headings at 0x51 (page 1, at 12.5pt by 30pt, numbered "i") and 0x60.
class OnePageDocument final : public EmptyIntrospector {
 public:
  // Each heading gets its location before it is stored, and the stored order is the order query
  // answers in: index 0 is 0x51, index 1 is 0x60.
  OnePageDocument() {
    for (u128 at : {u128{0x51}, u128{0x60}}) m_headings.push(pack(HeadingElem{}).located(Location(at)));
  }
  // Only the selector's element is compared, so field filters would make no difference here. A
  // selector for anything but headings, such as a label, gets an empty result.
  QueryResult query(const Selector& selector) const override {
    if (selector.element() == Element(HeadingElem::vtable())) return m_headings;
    return {};
  }
  // The second heading, 0x60, has no page either. An empty optional leaves the choice of a default
  // to the caller.
  std::optional<NonZero<uint64_t>> page(Location location) const override {
    if (location == kAt) return NonZero<uint64_t>::make(1);
    return std::nullopt;
  }
  std::optional<DocumentPosition> position(Location location) const override {
    if (location == kAt) return PagedPosition{*NonZero<uint64_t>::make(1), Point(Abs::pt(12.5), Abs::pt(30))};
    return std::nullopt;
  }
  // The pointer refers to a member, so it stays valid only as long as the document does. Null
  // stands for a location without numbering.
  const Numbering* page_numbering(Location location) const override { return location == kAt ? &m_numbering : nullptr; }

  // Returns the result by value, yet its elements are the same boxes that query hands out; the
  // Query test relies on this when it compares header addresses.
  QueryResult headings() const { return m_headings; }

 private:
  QueryResult m_headings;
  Numbering m_numbering = Numbering::pattern(Str("i"));
};

// The engine keeps a plain pointer to the document member, so a harness has to stay where it was
// built: a copy's engine would still point at the first harness's document.
struct Harness {
  EngineFixture fx;
  OnePageDocument document;
  Harness() { fx.engine.introspector = &document; }

  // Calls the native function directly and does no argument checks of its own, so errors about
  // missing or surplus arguments come from the function under test. The default context has a
  // location; pass Context() for a call without one.
  SourceResult<Value> run(const NativeFuncData& func, std::vector<test_support::Item> items,
                          Context context = Context(kAt, std::nullopt)) {
    Args args = make_args(std::move(items));
    return func.function(fx.engine, context, args);
  }
  // Counts what the sink has collected since the harness was built. Tests compare it with the
  // number of calls that got as far as asking the introspector.
  size_t records() const { return fx.sink.introspections().size(); }
};

// --- here, query and locate

TEST(Here, NeedsAKnownLocation) {
  Harness h;
  SourceResult<Value> outside = h.run(kHere, {}, Context());
  ASSERT_TRUE(outside.is_err());
  ASSERT_EQ(outside.error().size(), 1u);
  EXPECT_EQ(outside.error()[0].message, "can only be used when context is known");
  EXPECT_EQ(outside.error()[0].span, DiagSpan::from(kCall));
  // Only the first hint is pinned, so further hints may follow it without breaking the test.
  ASSERT_GE(outside.error()[0].hints.size(), 1u);
  EXPECT_EQ(outside.error()[0].hints[0].text, "try wrapping this in a `context` expression");

  SourceResult<Value> inside = h.run(kHere, {});
  ASSERT_TRUE(inside.is_ok());
  EXPECT_EQ(FromValue<Location>::from_value(*inside).value(), kAt);
  EXPECT_TRUE(kHere.contextual);
  EXPECT_TRUE(kHere.params.get().empty());
}

TEST(Query, FindsSharedElementsAndRecordsEveryCall) {
  Harness h;
  SourceResult<Value> found = h.run(kQuery, {pos(heading_func())});
  ASSERT_TRUE(found.is_ok());
  const Array& items = found->as<Array>();
  ASSERT_EQ(items.size(), 2u);
  // The same boxes as the introspector's, not copies.
  EXPECT_EQ(&items.as_slice()[1].as<Content>().header(), &h.document.headings()[1].header());
  ASSERT_EQ(h.records(), 1u);
  // The record's description holds both the selector and the span of the call, so the span is part
  // of what is recorded.
  EXPECT_EQ(h.fx.sink.introspections().flat()[0]->describe(),
            "QueryIntrospection(heading, Span(" + std::to_string(kCall.raw()) + "))");

  // Nothing matches: an empty array, recorded all the same.
  SourceResult<Value> none = h.run(kQuery, {pos(Value(Label::from_name("missing")))});
  ASSERT_TRUE(none.is_ok());
  EXPECT_EQ(none->as<Array>().size(), 0u);
  // The same harness served both calls, so the empty answer raises the count from one to two.
  EXPECT_EQ(h.records(), 2u);
}

TEST(Query, TheFirstIterationFindsNothingButIsRecorded) {
  // A bare fixture is used because Harness would install the one-page document, which does have
  // headings to find.
  EngineFixture fx;  // no introspector: the empty one
  Context known(kAt, std::nullopt);
  Args args = make_args({pos(heading_func())});
  SourceResult<Value> found = kQuery.function(fx.engine, known, args);
  ASSERT_TRUE(found.is_ok());
  EXPECT_EQ(found->as<Array>().size(), 0u);
  EXPECT_EQ(fx.sink.introspections().size(), 1u);
}

TEST(Query, RefusesBeforeAskingAnything) {
  struct Case {
    const char* name;
    std::vector<test_support::Item> items;
    Context context;
    std::string message;
  };
  std::vector<Case> cases;
  cases.push_back({"not a selector",
                   {pos(Value(int64_t{1}))},
                   Context(kAt, std::nullopt),
                   "expected label, function, location, or selector, found integer"});
  // The symbol function passes the cast that the integer above fails, but its element cannot be
  // located, so it is refused at a later check with a different message.
  cases.push_back({"not locatable",
                   {pos(Value(Func::from(Element(SymbolElem::vtable()))))},
                   Context(kAt, std::nullopt),
                   "symbol is not locatable"});
  // The target is valid here, so the absent location is the only possible reason for the refusal.
  cases.push_back({"no context", {pos(heading_func())}, Context(), "can only be used when context is known"});
  cases.push_back({"missing", {}, Context(kAt, std::nullopt), "missing argument: target"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness per case makes the final count of zero speak for that case alone.
    Harness h;
    // The items are moved out of the case, which is why the loop takes it by mutable reference and
    // can run each case only once.
    SourceResult<Value> result = h.run(kQuery, std::move(c.items), c.context);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error()[0].message, c.message);
    EXPECT_EQ(h.records(), 0u);
  }
}

TEST(Locate, ResolvesOneElementOrExplainsWhyNot) {
  Harness h;
  // A missing argument has no item to point at, so the error carries the call's span. The surplus
  // integer below is the second item, so its error points at item 1.
  test_support::expect_one_error(h.run(kLocate, {}), "missing argument: selector", kCall);
  test_support::expect_one_error(h.run(kLocate, {pos(loc_value(kAt)), pos(Value(int64_t{2}))}), "unexpected argument",
                                 item_span(1));
  // A location designates itself without a question.
  SourceResult<Value> direct = h.run(kLocate, {pos(loc_value(kUnknown))});
  ASSERT_TRUE(direct.is_ok());
  // The location comes back although the document knows nothing about it, which shows that no
  // look-up stood between input and result.
  EXPECT_EQ(FromValue<Location>::from_value(*direct).value(), kUnknown);
  EXPECT_EQ(h.records(), 0u);
  // Anything else is a unique query, which this stand-in never answers.
  test_support::expect_one_error(h.run(kLocate, {pos(heading_func())}), "selector does not match any element", kCall);
  // The question is recorded even though the call ended in an error.
  EXPECT_EQ(h.records(), 1u);
  EXPECT_EQ(kLocate.title, "Locate");
  ASSERT_EQ(kLocate.params.get().size(), 1u);
  EXPECT_TRUE(kLocate.params.get()[0].required);
}

// --- The location methods

TEST(LocationMethods, AnswerFromTheIntrospectorAndRecordTheirQuestion) {
  Harness h;
  // The location a method is called on is passed as its first positional argument.
  SourceResult<Value> page = h.run(kLocationPage, {pos(loc_value(kAt))});
  ASSERT_TRUE(page.is_ok());
  EXPECT_EQ(page->as<int64_t>(), 1);

  SourceResult<Value> at = h.run(kLocationPosition, {pos(loc_value(kAt))});
  ASSERT_TRUE(at.is_ok());
  const Dict& dict = at->as<Dict>();
  std::vector<std::string> keys;
  // Keys are gathered in iteration order, so the comparison below checks their order as well as
  // their names.
  for (const auto& [key, value] : dict) keys.push_back(key.str());
  EXPECT_EQ(keys, (std::vector<std::string>{"page", "x", "y"}));
  EXPECT_EQ(dict.get("page")->as<int64_t>(), 1);
  EXPECT_EQ(dict.get("x")->as<Length>(), Length(Abs::pt(12.5)));

  SourceResult<Value> numbering = h.run(kLocationPageNumbering, {pos(loc_value(kAt))});
  ASSERT_TRUE(numbering.is_ok());
  EXPECT_EQ(numbering->repr().view(), "\"i\"");

  // Page, position and numbering were asked once each, so three records are expected, in call
  // order; index 0 is the page question.
  ASSERT_EQ(h.records(), 3u);
  // The span of the call's arguments, and the location asked about.
  EXPECT_TRUE(h.fx.sink.introspections().flat()[0]->equals(RecordedKind<PageIntrospection>(PageIntrospection{{kAt, kCall}})));
}

TEST(LocationMethods, AnUnknownLocationGetsTheDefaults) {
  Harness h;
  EXPECT_EQ(h.run(kLocationPage, {pos(loc_value(kUnknown))})->as<int64_t>(), 1);
  EXPECT_EQ(h.run(kLocationPosition, {pos(loc_value(kUnknown))})->repr().view(), "(page: 1, x: 0pt, y: 0pt)");
  EXPECT_EQ(h.run(kLocationPageNumbering, {pos(loc_value(kUnknown))})->kind(), ValueKind::None);
  // Falling back to a default does not skip the record: all three questions still reach the sink.
  EXPECT_EQ(h.records(), 3u);
}

TEST(LocationMethods, TakeOnlyTheLocation) {
  Harness h;
  // The named argument is the second item passed, hence item 1 in the expected span.
  test_support::expect_one_error(h.run(kLocationPage, {pos(loc_value(kAt)), named("x", Value(int64_t{1}))}),
                                 "unexpected argument: x", item_span(1));
  EXPECT_EQ(h.run(kLocationPosition, {pos(Value(int64_t{1}))}).error()[0].message, "expected location, found integer");
  // Both calls failed on their arguments before any question was asked, so nothing was recorded.
  EXPECT_EQ(h.records(), 0u);
  EXPECT_TRUE(std::string_view(kLocationPage.docs).starts_with("Returns the page number for this location."));
  std::vector<std::string> methods;
  for (const auto& [name, binding] : type_scope_location()) methods.push_back(name.str());
  EXPECT_EQ(methods, (std::vector<std::string>{"page", "position", "page-numbering"}));
}

// --- Records

TEST(LocationRecords, CompareByKindThenFields) {
  // Hashes a record into a fresh hasher, so that two results depend on the records alone and can
  // be compared.
  auto hash_of = [](const RecordedIntrospection& r) {
    StableHasher h;
    r.hash_into(h);
    return h.finish128();
  };
  RecordedKind<PageIntrospection> page(PageIntrospection{{kAt, kCall}});
  RecordedKind<PageIntrospection> again(PageIntrospection{{kAt, kCall}});
  // Same location but another span: the two must count as different records, in equality and in
  // hash.
  RecordedKind<PageIntrospection> elsewhere(PageIntrospection{{kAt, item_span(0)}});
  // The fields match those of the page record exactly, so only the kind can tell the two apart.
  RecordedKind<PathIntrospection> path(PathIntrospection{{kAt, kCall}});
  EXPECT_TRUE(page.equals(again));
  EXPECT_EQ(hash_of(page), hash_of(again));
  EXPECT_FALSE(page.equals(elsewhere));
  EXPECT_NE(hash_of(page), hash_of(elsewhere));
  EXPECT_FALSE(page.equals(path));
  EXPECT_NE(hash_of(page), hash_of(path));
  EXPECT_EQ(path.describe(), "PathIntrospection(" + kAt.debug() + ", Span(" + std::to_string(kCall.raw()) + "))");

  // Selectors built apart are one question.
  auto level_one = [] {
    // The filter is built anew on each call, so the selectors in a and b can only be equal through
    // their contents.
    FieldFilters filter;
    filter.push(FieldFilter{HeadingElem::vtable().field_id("level").value(), Value(int64_t{1})});
    return Selector::elem(HeadingElem::vtable(), filter);
  };
  RecordedKind<QueryIntrospection> a(QueryIntrospection{{level_one(), kCall}});
  RecordedKind<QueryIntrospection> b(QueryIntrospection{{level_one(), kCall}});
  EXPECT_TRUE(a.equals(b));
  EXPECT_EQ(hash_of(a), hash_of(b));
}

TEST(LocationRecords, AnswersAgreeByTheKindsRule) {
  PagedPosition at{*NonZero<uint64_t>::make(2), Point(Abs::pt(1), Abs::pt(1))};
  PagedPosition nudged = at;
  // nextafter gives the closest representable value above 1pt, the smallest possible change. That
  // it counts as a different answer shows positions are compared exactly, without a tolerance.
  nudged.point.y = Abs::raw(std::nextafter(at.point.y.to_raw(), 1e9));
  EXPECT_TRUE(same_outputs<PositionIntrospection>(at, at));
  EXPECT_FALSE(same_outputs<PositionIntrospection>(at, nudged));
  // Numberings compare as values.
  std::optional<Numbering> roman = Numbering::pattern(Str("i"));
  EXPECT_TRUE(same_outputs<PageNumberingIntrospection>(roman, Numbering::pattern(Str("i"))));
  EXPECT_FALSE(same_outputs<PageNumberingIntrospection>(roman, std::nullopt));
}

// --- Position dictionaries

TEST(PagedPositionCast, ReadsPageThenXThenYThenNothingElse) {
  auto position = [](std::vector<std::pair<const char*, Value>> entries) {
    return PagedPosition::from_value(test_support::dict(std::move(entries)));
  };
  Value pt1 = Value(Length(Abs::pt(1)));
  struct Case {
    const char* name;
    HintedResult<PagedPosition> result;
    std::string message;
  };
  // The results are computed while the array is built; the loop only compares messages. "bad page
  // first" has both a zero page and a stray z, and the page error wins, so values are read before
  // leftover keys are checked.
  Case cases[] = {
      {"zero page", position({{"page", Value(int64_t{0})}, {"x", pt1}, {"y", pt1}}), "number must be positive"},
      {"bad page first", position({{"page", Value(int64_t{0})}, {"x", pt1}, {"y", pt1}, {"z", pt1}}),
       "number must be positive"},
      {"missing y", position({{"page", Value(int64_t{1})}, {"x", pt1}}), "dictionary does not contain key \"y\""},
      {"extra key", position({{"page", Value(int64_t{1})}, {"x", pt1}, {"y", pt1}, {"z", pt1}}),
       "unexpected key \"z\", valid keys are \"page\", \"x\", and \"y\""},
      {"x not a length", position({{"page", Value(int64_t{1})}, {"x", Value(int64_t{1})}, {"y", pt1}}),
       "expected length, found integer"},
      {"not a dictionary", PagedPosition::from_value(Value(int64_t{3})), "expected dictionary, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test_support::message_of(c.result), c.message);
  }
  HintedResult<PagedPosition> em = position(
      {{"page", Value(int64_t{1})}, {"x", Value(Length(Abs::pt(10), Em(2)))}, {"y", Value(Length(Abs::pt(20)))}});
  ASSERT_TRUE(em.is_ok());
  // The x given was 10pt plus 2em, and 10pt comes out: the cast keeps the absolute part and drops
  // the em part.
  EXPECT_EQ(em->point, Point(Abs::pt(10), Abs::pt(20)));
}

TEST(LinkDestination, APositionDictionaryIsChecked) {
  Value pt1 = Value(Length(Abs::pt(1)));
  SourceResult<Content> bad = test_support::construct_with(
      LinkElem::vtable(),
      {pos(test_support::dict({{"page", Value(int64_t{0})}, {"x", pt1}, {"y", pt1}})), pos(Value(Content::empty()))});
  // The cast's message is kept, and the error points at the destination argument, item 0, rather
  // than at the whole call.
  test_support::expect_one_error(bad, "number must be positive", item_span(0));
  SourceResult<Content> extra = test_support::construct_with(
      LinkElem::vtable(), {pos(test_support::dict({{"page", Value(int64_t{1})}, {"x", pt1}, {"y", pt1}, {"z", pt1}})),
                           pos(Value(Content::empty()))});
  ASSERT_TRUE(extra.is_err());
  EXPECT_EQ(extra.error()[0].message, "unexpected key \"z\", valid keys are \"page\", \"x\", and \"y\"");

  SourceResult<Content> good = test_support::construct_with(
      LinkElem::vtable(),
      {pos(test_support::dict({{"page", Value(int64_t{2})}, {"x", Value(Length(Abs::pt(3), Em(1)))}, {"y", pt1}})),
       pos(Value(Content::empty()))});
  ASSERT_TRUE(good.is_ok());
  // The stored destination turns back into a dictionary. Its x went in as 3pt plus 1em and reads
  // 3pt, so the em part was already dropped when the link was constructed.
  EXPECT_EQ(unpack<LinkElem>(*good).dest.into_value().repr().view(), "(page: 2, x: 3pt, y: 1pt)");
}

}  // namespace location_introspection_test
}  // namespace runel
