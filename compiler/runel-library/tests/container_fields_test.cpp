// The container and spacing fields that hand-written code decides: block bodies with their layout
// callbacks, sizings, the shared page breaks and the zero weak spacing, and the internal
// properties of `v` rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/layout/block_body.h"
#include "runel/library/layout/sizing.h"
#include "runel/library/text/text_elem.h"
#include "runel/utils/hash.h"

namespace runel {
namespace container_fields_test {

using test_support::construct_with;
using test_support::expect_one_error;
using test_support::item_span;
using test_support::kCall;
using test_support::named;
using test_support::pos;
using test_support::set_with;

Content text(std::string_view t) { return TextElem::packed(SharedString(t)); }
Value pt(double v) { return Value(Length(Abs::pt(v))); }

SourceResult<Frame> single_frame(const Content& captured, Engine&, Locator, StyleChain, LayoutRegion region) {
  // Reports what it was handed: the captured text as an error, the region's width as the size.
  if (captured.vtable().name == "text") {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(Span::detached(), "called")});
  }
  return Frame::soft(region.size);
}

// Both the captured content and most of the regions are ignored, so a fragment of two frames can
// only mean that this callback ran and its result was passed on.
SourceResult<Fragment> multi_frames(const Content&, Engine&, Locator, StyleChain, Regions regions) {
  return Fragment(std::vector<Frame>{Frame::soft(regions.size), Frame::soft(regions.size)});
}

// Empty content is a sequence, not a text, so `single_frame` takes its success path and returns a
// frame of the region's size. Region 10pt by 20pt therefore has to come back as a width of 10pt.
TEST(BlockBody, CallbacksGetTheirCapturedContentAndTheLayoutsArguments) {
  test_support::EngineFixture f;
  LayoutRegion region{Size(Abs::pt(10), Abs::pt(20)), Axes<bool>(false, false)};
  BlockSingleCallback empty{Content::empty(), single_frame};
  SourceResult<Frame> frame = empty.call(f.engine, Locator::root(), StyleChain(), region);
  ASSERT_TRUE(frame.is_ok());
  EXPECT_EQ(frame.value().width(), Abs::pt(10));

  // The captured text is the switch that makes the same callback fail. The call has to hand its
  // diagnostics back unchanged, which shows that the captured content reaches the function.
  BlockSingleCallback failing{text("x"), single_frame};
  SourceResult<Frame> failed = failing.call(f.engine, Locator::root(), StyleChain(), region);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error()[0].message.view(), "called");

  Regions regions{Size(Abs::pt(5), Abs::pt(5)), Abs::pt(5), Axes<bool>(false, false), {}, std::nullopt};
  BlockMultiCallback multi{Content::empty(), multi_frames};
  SourceResult<Fragment> fragment = multi.call(f.engine, Locator::root(), StyleChain(), regions);
  ASSERT_TRUE(fragment.is_ok());
  EXPECT_EQ(fragment.value().frames().size(), 2u);
}

// Equality and hash disagree here on purpose of the checks: two single callbacks capturing "a" are
// equal even with different functions, yet their hashes differ. Code that looks bodies up by hash
// must not expect equal bodies to meet under one key. The null function is fine because nothing
// calls it.
TEST(BlockBody, FormsCompareByCapturedContentAndHashApart) {
  BlockBody content(text("a"));
  BlockBody single(BlockSingleCallback{text("a"), single_frame});
  BlockBody other_single(BlockSingleCallback{text("a"), nullptr});
  BlockBody multi(BlockMultiCallback{text("a"), multi_frames});

  EXPECT_EQ(single, other_single);  // the functions take no part
  // All three bodies capture the same text, so these two inequalities can only come from the form
  // of the body.
  EXPECT_NE(content, single);
  EXPECT_NE(single, multi);
  EXPECT_NE(BlockBody(text("a")), BlockBody(text("b")));
  EXPECT_NE(hash128(single), hash128(other_single));
  EXPECT_NE(hash128(content), hash128(single));

  // Only the content form has a value to read back. A callback reads back as `auto`, so the value
  // alone can't tell which callback is installed.
  EXPECT_EQ(into_value(content), Value(text("a")));
  EXPECT_EQ(into_value(single), Value::auto_());
  // `rfind` with position 0 matches at the start only, so this is a prefix test that leaves the
  // rest of the debug text open.
  EXPECT_EQ(content.debug().rfind("Content(", 0), 0u);
  EXPECT_EQ(multi.debug().rfind("MultiLayouter(", 0), 0u);
}

TEST(BlockBody, BlocksTakeContentBodiesAndNativeCodeInstallsCallbacks) {
  Content block = construct_with(BlockElem::vtable(), {pos(Value(int64_t{5})), pos(Value::str("hi"))}).value();
  const BlockElem& made = unpack<BlockElem>(block);
  // The outer optional tells a set field from an unset one, the inner one tells whether there is a
  // body. Both must be checked before the body is dereferenced, and `content()` is null for a body
  // of another form.
  ASSERT_TRUE(made.body.has_value());
  ASSERT_TRUE(made.body->has_value());
  ASSERT_NE((*made.body)->content(), nullptr);

  Content packed = BlockElem::packed(text("x"));
  EXPECT_EQ(unpack<BlockElem>(packed).body, std::optional<std::optional<BlockBody>>(BlockBody(text("x"))));
  EXPECT_FALSE(unpack<BlockElem>(packed).width.has_value());

  // The callback captures the same text that `packed` holds as its content body, so the final
  // inequality rests on the body's form and not on the text.
  BlockElem with = BlockElem::with_body(BlockElem{}, BlockBody(BlockSingleCallback{text("x"), single_frame}));
  Content installed = pack(std::move(with));
  const FieldVtable& body = test_support::field_named(BlockElem::vtable(), "body");
  EXPECT_EQ(body.get(installed), Value::auto_());
  EXPECT_NE(installed, packed);
}

TEST(Sizing, CastsAndReadsBackAsRelativeLengths) {
  struct Case {
    const char* name;
    Value input;
    std::string expected;  // the repr of the value read back, or the error
  };
  // A length or a ratio alone is widened to a relative length with a zero other part, so 10pt
  // reads back as "0% + 10pt" and 0.5 as "50% + 0pt". A fraction keeps its own form, and a plain
  // integer is refused.
  const Case cases[] = {
      {"auto", Value::auto_(), "auto"},
      {"length stays relative", pt(10), "0% + 10pt"},
      {"ratio", Value(Ratio(0.5)), "50% + 0pt"},
      {"fraction", Value(Fr(2.0)), "2fr"},
      {"integer", Value(int64_t{1}), "expected auto, relative length, or fraction, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintedResult<Sizing> cast = from_value<Sizing>(c.input);
    // One string holds either outcome, so a case that succeeds where an error is expected fails
    // the comparison with a readable difference.
    std::string got = cast.is_ok() ? into_value(cast.value()).repr().str() : cast.error().message().str();
    EXPECT_EQ(got, c.expected);
  }
  // `auto` and a zero relative length are different sizings and must not collapse into one hash.
  EXPECT_NE(hash128(Sizing::auto_()), hash128(Sizing(Rel<Length>())));

  Content box = construct_with(BoxElem::vtable(), {named("width", pt(10))}).value();
  // The field read goes through the same widening as the cast: the bare 10pt given to the
  // constructor comes back as a relative length.
  EXPECT_EQ(test_support::field_named(BoxElem::vtable(), "width").get(box), Value(Rel<Length>(Length(Abs::pt(10)))));
  expect_one_error(construct_with(BlockElem::vtable(), {named("height", Value::str("x"))}),
                   "expected auto, relative length, or fraction, found string", item_span(0));
}

// A page call gives styled content around a sequence of four items with a break at each end.
// `ptr_eq` asks for the very same box; plain equality would also pass for a fresh break with equal
// fields.
TEST(SharedSpacing, PageCallsShareTheirBreaksAndTheHoleIsOneBox) {
  Content call = construct_with(PageElem::vtable(), {named("flipped", Value(true)), pos(Value(text("x")))}).value();
  ASSERT_EQ(call.vtable().name, "styled");
  // `sequence` and `items` refer into the box held by `call`, so `call` has to stay alive and
  // unchanged while they are used.
  const Content& sequence = unpack<StyledElem>(call).child;
  const std::vector<Content>& items = unpack<SequenceElem>(sequence).children;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(items[0].ptr_eq(PagebreakElem::shared_weak()));
  EXPECT_TRUE(items[3].ptr_eq(PagebreakElem::shared_boundary()));
  // The opening break leaves `boundary` unset, while the closing one sets both `boundary` and
  // `weak` to true, so the two shared breaks can't replace each other.
  EXPECT_EQ(unpack<PagebreakElem>(items[0]).boundary, std::nullopt);
  EXPECT_EQ(unpack<PagebreakElem>(items[3]).boundary, std::optional<bool>(true));
  EXPECT_EQ(unpack<PagebreakElem>(items[3]).weak, std::optional<bool>(true));

  Content hole = HElem::hole();
  EXPECT_TRUE(hole.ptr_eq(HElem::hole()));
  EXPECT_EQ(unpack<HElem>(hole).amount, Spacing(Rel<Length>()));
  EXPECT_EQ(unpack<HElem>(hole).weak, std::optional<bool>(true));

  // Passing the body by name gets its own message, placed at the offending argument and not at the
  // whole call.
  expect_one_error(construct_with(PageElem::vtable(), {named("body", Value(text("x")))}),
                   "the argument `body` is positional", item_span(0));
}

TEST(SharedSpacing, EveryVRuleCarriesAttachFalse) {
  for (const std::vector<test_support::Item>& items :
       {std::vector<test_support::Item>{}, std::vector<test_support::Item>{named("weak", Value(true))}}) {
    Styles styles = set_with(VElem::vtable(), items).value();
    // The internal property is added on top of the given ones and comes last: an empty rule yields
    // one style, a rule with `weak` yields two.
    ASSERT_EQ(styles.size(), items.size() + 1);
    EXPECT_EQ(styles.entries().back().style().debug(), VElem::set_attach(false).debug());
  }
  Content a = construct_with(VElem::vtable(), {pos(pt(1))}).value();
  Content b = pack(VElem{Spacing(Rel<Length>(Length(Abs::pt(1)))), std::nullopt, true});
  // The hand-built element, with true as its last member, equals the constructed one although
  // their hashes differ. Equal contents can't be assumed to share a hash.
  EXPECT_EQ(a, b);
  EXPECT_NE(hash128(a), hash128(b));
}

}  // namespace container_fields_test
}  // namespace runel
