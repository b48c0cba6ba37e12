// The page-run worker with a stand-in run, and the memoisation keys of the layout bodies.
#include "runel/layout/page_run_worker.h"

#include <gtest/gtest.h>

#include <vector>

#include "layout_world.h"
#include "runel/layout/inline_layout.h"
#include "runel/layout/layout_keys.h"
#include "runel/library/foundations/content.h"
#include "runel/library/layout/regions.h"
#include "runel/library/text/text_elem.h"
#include "runel/test_support/full_worlds.h"

namespace runel {
namespace page_run_worker_test {

// Spans differ by the number alone, as the file id is fixed, so a test can give two pieces of
// content different origins.
Span at(uint64_t n) { return Span::from_number(FileId::from_raw(11), n); }

// A stand-in page run: warns its name, then fails when asked to.
struct StandInRun {
  const char* name;
  bool fails = false;
};

// The warning is issued before the failure check. That order lets the tests see whether warnings
// survive a run that ends in an error.
SourceResult<int> lay_out(Engine& engine, const StandInRun& run) {
  engine.sink.warn(CompilerDiagnostic::warning_at(at(1), SharedString(run.name)));
  if (run.fails) return Err(Diagnostics{CompilerDiagnostic::error_at_str(at(2), "run failed")});
  return 1;
}

// The worker returns a pair of the run's result and the sink that run wrote to. The engine passed
// in keeps its own sink untouched, so the caller decides when and in which order to merge the
// warnings.
TEST(PageRunWorker, EachRunHandsBackItsOwnSink) {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::full_routines()};
  auto [first, first_sink] = page_run_worker(engine, StandInRun{"first"}, lay_out);
  auto [second, second_sink] = page_run_worker(engine, StandInRun{"second", true}, lay_out);
  EXPECT_TRUE(first.is_ok());
  ASSERT_FALSE(second.is_ok());
  EXPECT_EQ(second.error()[0].message.view(), "run failed");
  ASSERT_EQ(first_sink.warnings().size(), 1u);
  EXPECT_EQ(first_sink.warnings()[0].message.view(), "first");
  // The failed run's warnings issued before the failure come back with the error.
  ASSERT_EQ(second_sink.warnings().size(), 1u);
  EXPECT_EQ(second_sink.warnings()[0].message.view(), "second");
  // Nothing reaches the caller's sink by itself: both warnings are found in the returned sinks and
  // in no other place.
  EXPECT_TRUE(sink.warnings().empty());
}

// Three runs go through the worker side by side, the middle one failing. Results and warnings must
// still line up with the input order, however the threads finish, and the failure must not
// suppress its neighbours.
TEST(PageRunWorker, RunsInParallelThroughTheWorker) {
  test_support::LayoutWorld world;
  std::vector<StandInRun> runs = {{"a"}, {"b", true}, {"c"}};
  std::vector<SourceResult<int>> results =
      run_parallel(world.engine(), std::span<const StandInRun>(runs), [](Engine& engine, const StandInRun& run) {
        auto [result, sink] = page_run_worker(engine, run, lay_out);
        // The worker's sink is merged into the engine handed to this task. Without this step the
        // warnings would be dropped with the local sink and the count of three below would not be
        // reached.
        engine.sink.extend_from_sink(std::move(sink));
        // A structured binding is not moved implicitly on return, so the move is spelled out to
        // avoid a copy.
        return std::move(result);
      });
  ASSERT_EQ(results.size(), 3u);
  EXPECT_FALSE(results[1].is_ok());
  // The failed run contributes its warning as well, so three warnings arrive for two successes.
  // The one from "c" sits last, as its run does in the input.
  ASSERT_EQ(world.sink().warnings().size(), 3u);
  EXPECT_EQ(world.sink().warnings()[2].message.view(), "c");
}

// The regions hold the backlog as a view, so the vector passed in must stay alive as long as the
// result is used.
Regions regions(std::span<const Abs> backlog, bool expand_y) {
  return Regions{Size(Abs::pt(100), Abs::pt(200)), Abs::pt(200), Axes<bool>(true, expand_y), backlog, std::nullopt};
}

// The base key is computed twice to show that it is repeatable. Then one argument at a time is
// changed: the y expansion, the backlog length, the column count, the relative length and finally
// the span of the content. A key that missed one of these would let a cached result answer for a
// different input.
TEST(LayoutKeys, FragmentAndParagraphKeysSeeEachArgument) {
  Content body = TextElem::packed(SharedString("x"));
  std::vector<Abs> one = {Abs::pt(50)};
  std::vector<Abs> two = {Abs::pt(50), Abs::pt(50)};
  StyleChain styles;
  u128 base = fragment_key(body, styles, regions(one, false), 1, Rel<Abs>());
  EXPECT_EQ(fragment_key(body, styles, regions(one, false), 1, Rel<Abs>()), base);
  EXPECT_NE(fragment_key(body, styles, regions(one, true), 1, Rel<Abs>()), base);
  EXPECT_NE(fragment_key(body, styles, regions(two, false), 1, Rel<Abs>()), base);
  EXPECT_NE(fragment_key(body, styles, regions(one, false), 2, Rel<Abs>()), base);
  EXPECT_NE(fragment_key(body, styles, regions(one, false), 1, Rel<Abs>(Abs::pt(1))), base);
  // The text is the same and only the span differs. The key still has to change, as a result
  // cached for one place in the source must not stand in for another.
  EXPECT_NE(fragment_key(Content(body).spanned(at(3)), styles, regions(one, false), 1, Rel<Abs>()), base);
  // The first height is the memo's tracked input, not part of the key.
  Regions lower = regions(one, false);
  lower.size.y = Abs::pt(120);
  EXPECT_EQ(fragment_key(body, styles, lower, 1, Rel<Abs>()), base);

  // For paragraphs the expansion flag and the situation take part in the key. An absent situation,
  // First and Other are three distinct values, so the absent one may not be hashed like either of
  // the others.
  Size region(Abs::pt(100), Abs::pt(200));
  u128 par = paragraph_key(body, styles, region, false, std::nullopt);
  EXPECT_NE(paragraph_key(body, styles, region, true, std::nullopt), par);
  EXPECT_NE(paragraph_key(body, styles, region, false, ParSituation::First), par);
  EXPECT_NE(paragraph_key(body, styles, region, false, ParSituation::First),
            paragraph_key(body, styles, region, false, ParSituation::Other));
}

// Both chains carry the sizes 10pt and 12pt in the same order, once as two links and once as a
// single link. The key keeps them apart, so it covers how the entries are divided into links and
// not just their sequence.
TEST(LayoutKeys, PageRunKeyHoldsChildrenAndChains) {
  Content body = TextElem::packed(SharedString("x"));
  Styles first = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
  Styles second = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(12))}));
  Styles both;
  both.push(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
  both.push(TextElem::set_size(TextSize{Length(Abs::pt(12))}));
  StyleChain outer(first);
  StyleChain two_links = outer.chain(second);
  StyleChain one_link(both);
  std::vector<std::pair<const Content*, StyleChain>> children = {{&body, two_links}};
  std::vector<std::pair<const Content*, StyleChain>> flat = {{&body, one_link}};
  u128 key = page_run_key(children, StyleChain());
  EXPECT_NE(page_run_key(flat, StyleChain()), key);
  // The same children under another initial chain give another key, so the outer styles are hashed
  // besides those of the children.
  EXPECT_NE(page_run_key(children, outer), key);
  EXPECT_NE(page_run_key({}, StyleChain()), key);
}

// A chain shared by neighbours is hashed once: the key stays that of the chains' values.
TEST(LayoutKeys, PageRunKeyHashesSharedChainsByValue) {
  Content body = TextElem::packed(SharedString("x"));
  Styles first = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
  // This list equals the first one in value but is a separate object, which tells hashing by value
  // from hashing by address.
  Styles same = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
  Styles second = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(12))}));
  StyleChain outer(first);
  StyleChain inner = outer.chain(second);
  StyleChain copy(same);
  using Children = std::vector<std::pair<const Content*, StyleChain>>;
  u128 shared = page_run_key(Children{{&body, outer}, {&body, outer}}, StyleChain());
  EXPECT_EQ(page_run_key(Children{{&body, outer}, {&body, copy}}, StyleChain()), shared);
  EXPECT_NE(page_run_key(Children{{&body, outer}, {&body, inner}}, StyleChain()), shared);
  // The same two chains in swapped order must give another key, so the hashes cannot be combined
  // in a way that ignores order.
  EXPECT_NE(page_run_key(Children{{&body, inner}, {&body, outer}}, StyleChain()), shared);
  // A shared chain still counts once per child: reusing its hash may save work, but three children
  // must not key like two.
  EXPECT_NE(page_run_key(Children{{&body, outer}, {&body, outer}, {&body, outer}}, StyleChain()), shared);
}

// Chains that share their outer link are keyed by their values: an equal inner link onto an equal
// outer list at another address keys alike, another inner link or the same entries as one link do not.
TEST(LayoutKeys, PageRunKeyTellsChainsOnASharedOuterLinkApart) {
  Content body = TextElem::packed(SharedString("x"));
  auto size = [](double pt) { return Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(pt))})); };
  // The copies match their originals in value and live at other addresses, while the 12pt list
  // stands in for a real difference in the inner link.
  Styles base = size(10), base_copy = size(10), heading = size(14), heading_copy = size(14), other = size(12);
  Styles merged;
  merged.push(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
  merged.push(TextElem::set_size(TextSize{Length(Abs::pt(14))}));
  StyleChain outer(base), outer_copy(base_copy), flat(merged);
  StyleChain on_base = outer.chain(heading), other_on_base = outer.chain(other);
  StyleChain on_copy = outer_copy.chain(heading_copy);
  using Children = std::vector<std::pair<const Content*, StyleChain>>;
  // The middle child steps from the shared outer link to an inner one and the last child steps
  // back, so a hash remembered for a link is needed again after another chain came between.
  u128 key = page_run_key(Children{{&body, outer}, {&body, on_base}, {&body, outer}}, StyleChain());
  // The outer list and its copy are mixed within one run, and the key must not notice.
  EXPECT_EQ(page_run_key(Children{{&body, outer_copy}, {&body, on_copy}, {&body, outer}}, StyleChain()), key);
  EXPECT_NE(page_run_key(Children{{&body, outer}, {&body, other_on_base}, {&body, outer}}, StyleChain()), key);
  EXPECT_NE(page_run_key(Children{{&body, outer}, {&body, flat}, {&body, outer}}, StyleChain()), key);
  EXPECT_NE(page_run_key(Children{{&body, outer}, {&body, on_base}, {&body, on_base}}, StyleChain()), key);
  // Here the children are those of the first key and the initial chain alone differs.
  EXPECT_NE(page_run_key(Children{{&body, outer}, {&body, on_base}, {&body, outer}}, on_base), key);
}

}  // namespace page_run_worker_test
}  // namespace runel
