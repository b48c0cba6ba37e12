// `measure`: the region it hands to frame layout, what it reads from the context, and its errors.
#include "runel/library/layout/measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_elem.h"

#include "native_call.h"
#include "stub_routines.h"

namespace runel {
namespace measure_test {

using test_support::expect_one_error;
using test_support::item_span;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;

// What the stub layout saw on its last call.
struct Seen {
  int calls = 0;
  Size size;
  Axes<bool> expand;
  std::optional<Resolved> locator;
  std::optional<Target> target;
};
// The stub layout has no parameter through which a test could pass in a record, so it writes to
// this global. It describes the latest call only, apart from the running count.
Seen g_seen;

// Lays out nothing: a frame of the region's size where it is finite, else 5pt by 7pt.
SourceResult<Frame> region_frame(Engine&, const Content&, const Locator& locator, StyleChain styles, Size size,
                                 Axes<bool> expand) {
  g_seen.calls++;
  g_seen.size = size;
  g_seen.expand = expand;
  g_seen.locator = locator.resolve();
  g_seen.target = TargetElem::get_target(styles);
  // Each axis falls back on its own, and the two fallbacks differ so that a swap of width and
  // height would show. A region of 20pt by infinity gives a frame of 20pt by 7pt.
  Abs width = std::isfinite(size.x.to_raw()) ? size.x : Abs::pt(5);
  Abs height = std::isfinite(size.y.to_raw()) ? size.y : Abs::pt(7);
  return Frame::soft(Size(width, height));
}

// Leaves `g_seen` untouched, so a test that uses this layout can't read what the region was.
SourceResult<Frame> failing_layout(Engine&, const Content&, const Locator&, StyleChain, Size, Axes<bool>) {
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(item_span(9), "layout went wrong")});
}

const Location kHere(u128{0x1234});
Length pt(double v) { return Length(Abs::pt(v)); }
Length em(double v) { return Length(Em(v)); }

class Measure : public ::testing::Test {
 protected:
  // Tests that expect zero layout calls depend on this reset, since the count would otherwise
  // carry over from earlier tests in the same process.
  void SetUp() override { g_seen = Seen{}; }

  // Calls the entry of `measure` directly, with a fresh sink and a root route. Only the frame
  // layout routine is swapped in the stub table; the table, sink and route are locals that outlive
  // the engine's use of them.
  SourceResult<Value> run(std::vector<test_support::Item> items, Context context,
                          Routines::LayoutFrame layout = region_frame) {
    Sink sink;
    Route route = Route::root();
    Routines routines = test_support::stub_routines();
    routines.layout_frame = layout;
    Engine engine{sink, route, routines};
    Args args = make_args(std::move(items));
    return kMeasure.function(engine, context, args);
  }

  // At the default size 1em is 10pt. The target is set to Html on purpose: a layout that sees
  // Paged proves that `measure` changed it. The styles go through `kept_chain` because a chain
  // only borrows its list, and a local one would be gone once this returns.
  static Context known(Abs text_size = Abs::pt(10)) {
    Styles styles = Styles::from(TextElem::set_size(TextSize{Length(text_size)}));
    styles.push(TargetElem::set_target(Target::Html));
    return Context(kHere, test_support::kept_chain(std::move(styles)));
  }
  static Value content() { return Value(Content::empty()); }
};

TEST_F(Measure, AvailableSizeResolvesEmsAndAutoIsUnbounded) {
  auto result = run({named("width", Value(em(2))), pos(content())}, known());
  ASSERT_TRUE(result.is_ok());
  // 2em at a text size of 10pt.
  EXPECT_EQ(g_seen.size.x, Abs::pt(20));
  // The height was not given, so the region is unbounded on that axis and the stub answers its 7pt
  // fallback, which the dictionary then shows.
  EXPECT_TRUE(std::isinf(g_seen.size.y.to_raw()));
  EXPECT_EQ(g_seen.expand, Axes<bool>(false, false));

  // The dictionary is the frame's size, width first.
  const Dict& dict = result.value().as<Dict>();
  ASSERT_EQ(dict.size(), 2u);
  EXPECT_EQ(dict.entries()[0].first.view(), "width");
  EXPECT_EQ(dict.entries()[1].first.view(), "height");
  EXPECT_EQ(*dict.get("width"), Value(pt(20)));
  EXPECT_EQ(*dict.get("height"), Value(pt(7)));
}

TEST_F(Measure, MixedAndDegenerateLengths) {
  struct Case {
    const char* name;
    Length width;
    Abs expected;
  };
  const double inf = INFINITY;
  // Ems resolve at 10pt. The first row is 3 + 1 × 10 = 13pt. In the second the infinite product
  // drops out and 3pt remains. In the last, adding the parts directly would be infinity minus
  // infinity, a NaN; dropping the em part first keeps the length infinite.
  const Case cases[] = {
      {"absolute and em parts add", Length(Abs::pt(3), Em(1)), Abs::pt(13)},
      {"a non-finite em product counts as zero", Length(Abs::pt(3), Em(inf)), Abs::pt(3)},
      {"infinite absolute part stays", Length(Abs::pt(inf), Em(0)), Abs::inf()},
      {"an infinite em never cancels an infinite length", Length(Abs::pt(inf), Em(-inf)), Abs::inf()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run({named("width", Value(c.width)), named("height", Value(pt(4))), pos(content())}, known());
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(g_seen.size.x, c.expected);
    EXPECT_EQ(g_seen.size.y, Abs::pt(4));
  }
}

TEST_F(Measure, LaysOutPagedWithALocatorFromTheCallersLocation) {
  ASSERT_TRUE(run({pos(content())}, known()).is_ok());
  // The context's styles say Html, so Paged here comes from `measure` itself.
  EXPECT_EQ(g_seen.target, std::optional<Target>(Target::Paged));
  ASSERT_TRUE(g_seen.locator.has_value());
  // Checked before the next line follows the pointer; it is null when the locator resolves to
  // another kind.
  ASSERT_NE(g_seen.locator->as_measure(), nullptr);
  EXPECT_EQ(g_seen.locator->as_measure()->anchor, kHere);
}

TEST_F(Measure, NeedsBothStylesAndLocation) {
  const char* const message = "can only be used when context is known";
  // Nothing known, only the location known, only the styles known: having one of the two is not
  // enough.
  const Context contexts[] = {Context(), Context(kHere, std::nullopt),
                              Context(std::nullopt, test_support::text_size_chain(Abs::pt(10)))};
  for (const Context& context : contexts) {
    auto result = run({pos(content())}, context);
    expect_one_error(result, message, kCall);
    // The fatal checks inside `expect_one_error` return from that helper only, so this test goes
    // on after a failure and must not read the error of a successful result.
    if (result.is_err()) {
      const CompilerDiagnostic& diag = result.error()[0];
      ASSERT_EQ(diag.hints.size(), 2u);
      EXPECT_EQ(diag.hints[0].text.str(), "try wrapping this in a `context` expression");
      EXPECT_EQ(diag.hints[1].text.str(),
                "the `context` expression should wrap everything that depends on this function");
    }
  }
  // The context is checked before any layout starts, in all three cases.
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(Measure, ArgumentErrors) {
  // A missing argument has no span of its own, so the error falls on the call. The other two
  // errors point at the offending argument, by its position in the list.
  expect_one_error(run({}, known()), "missing argument: content", kCall);
  expect_one_error(run({pos(content()), pos(content())}, known()), "unexpected argument", item_span(1));
  expect_one_error(run({named("width", Value(Ratio(0.5))), pos(content())}, known()),
                   "expected length or auto, found ratio", item_span(0));
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(Measure, LayoutFailuresPassThrough) {
  // No argument sits at position 9, so this span can only have come from the layout's own
  // diagnostic.
  expect_one_error(run({pos(content())}, known(), failing_layout), "layout went wrong", item_span(9));
}

}  // namespace measure_test
}  // namespace runel
