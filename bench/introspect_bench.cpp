// The paged introspector over 1,000 pages holding 10,000 tagged elements in nested groups:
// building it, a cached query, and issuing locations. Goals: building under 0.3 µs per element, a
// cached query under 100 ns, `next_location` under 50 ns. Then 10,000 recorded `page()` questions
// against a 100-page document: under 5 ms (also at 100,000, to show that recording stays linear).
// Numbering the 10,000 headings of a fresh document through the shared sequence: under 10 ms (also
// 100,000, to show that it stays linear). 10,000 `get` calls of a state with 1,000 updates over a
// fresh document: under 10 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "runel/compiler/library.h"
#include "runel/layout/introspect.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/location.gen.h"
#include "runel/library/gen/introspection/state.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/location_value.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/state.h"

namespace {

using namespace runel;

constexpr int kPages = 1000;
constexpr int kPerPage = 10;

// Each page: three levels of groups, the elements spread over them, every other one labelled.
std::vector<Page> make_pages() {
  std::vector<Page> pages;
  u128 next = 1;
  for (int p = 0; p < kPages; p++) {
    Frame levels[3] = {Frame::soft(Size()), Frame::soft(Size()), Frame::soft(Size())};
    for (int e = 0; e < kPerPage; e++) {
      Content elem = SymbolElem::packed("x");
      if (e % 2 == 0) elem = std::move(elem).labelled(Label::from_name("even"));
      Location at(next * 0x9E3779B97F4A7C15ULL);
      next++;
      Frame& frame = levels[e % 3];
      frame.push(Point(), FrameItem{Tag::start(std::move(elem).located(at))});
      frame.push(Point(), FrameItem{Tag::end(at, at.raw())});
    }
    levels[1].push(Point(), FrameItem::group(GroupItem(levels[2])));
    levels[0].push(Point(), FrameItem::group(GroupItem(levels[1])));
    Page page;
    page.frame = levels[0];
    pages.push_back(std::move(page));
  }
  return pages;
}

void BM_IntrospectBuild(benchmark::State& state) {
  std::vector<Page> pages = make_pages();
  for (auto _ : state) {
    PagedIntrospector introspector = PagedIntrospector::new_(pages);
    benchmark::DoNotOptimize(introspector);
  }
  state.SetItemsProcessed(state.iterations() * kPages * kPerPage);
}
BENCHMARK(BM_IntrospectBuild)->Unit(benchmark::kMillisecond);

void BM_IntrospectCachedQuery(benchmark::State& state) {
  PagedIntrospector introspector = PagedIntrospector::new_(make_pages());
  const Selector selector = Selector::elem(SymbolElem::vtable());
  benchmark::DoNotOptimize(introspector.query(selector));
  for (auto _ : state) benchmark::DoNotOptimize(introspector.query(selector));
}
BENCHMARK(BM_IntrospectCachedQuery);

void BM_NextLocation(benchmark::State& state) {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines()};
  const Locator outer(7, nullptr);
  LocatorLink link = LocatorLink::outer(outer);
  Locator locator(3, &link);
  u128 key = 0;
  for (auto _ : state) {
    // A fresh splitter every 1,000 elements, as a layout call would have.
    SplitLocator split = locator.split();
    for (int i = 0; i < 1000; i++) benchmark::DoNotOptimize(split.next_location(engine, ++key % 64, Span::detached()));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_NextLocation);

// 100 pages of 10 elements; the locations the questions ask about, one per element.
std::vector<Location> hundred_pages(std::vector<Page>& pages) {
  std::vector<Location> asked;
  for (int p = 0; p < 100; p++) {
    Page page;
    page.frame = Frame::soft(Size());
    for (int e = 0; e < 10; e++) {
      Location at(static_cast<u128>(p * 10 + e + 1) * 0x9E3779B97F4A7C15ULL);
      page.frame.push(Point(), FrameItem{Tag::start(SymbolElem::packed("x").located(at))});
      page.frame.push(Point(), FrameItem{Tag::end(at, at.raw())});
      asked.push_back(at);
    }
    pages.push_back(std::move(page));
  }
  return asked;
}

// `loc.page()` as a document calls it: the argument record, the question and its record.
void BM_RecordedPageQuestions(benchmark::State& state) {
  std::vector<Page> pages;
  std::vector<Location> asked = hundred_pages(pages);
  PagedIntrospector introspector = PagedIntrospector::new_(pages);
  const int64_t questions = state.range(0);
  for (auto _ : state) {
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines()};
    engine.introspector = &introspector;
    Context context;
    for (int64_t i = 0; i < questions; i++) {
      SharedVec<Arg> items;
      items.push(Arg{std::nullopt,
                     Spanned<Value>{IntoValue<Location>::into_value(asked[i % asked.size()]), Span::detached()},
                     Span::detached()});
      Args args(Span::detached(), std::move(items));
      benchmark::DoNotOptimize(kLocationPage.function(engine, context, args));
    }
    benchmark::DoNotOptimize(sink.introspections().size());
  }
  state.SetItemsProcessed(state.iterations() * questions);
}
// Headings spread over pages of 20, as a laid-out document holds them.
std::vector<Page> heading_pages(int64_t count, std::vector<Location>& headings) {
  std::vector<Page> pages;
  for (int64_t i = 0; i < count; i++) {
    if (i % 20 == 0) {
      pages.emplace_back();
      pages.back().frame = Frame::soft(Size());
    }
    Location at(static_cast<u128>(i + 1) * 0x9E3779B97F4A7C15ULL);
    HeadingElem heading;
    heading.numbering = std::optional<Numbering>(Numbering::pattern(Str("1.")));
    pages.back().frame.push(Point(), FrameItem{Tag::start(pack(std::move(heading)).located(at))});
    pages.back().frame.push(Point(), FrameItem{Tag::end(at, at.raw())});
    headings.push_back(at);
  }
  return pages;
}

// Every heading displays its number, as the heading rule does, against the previous document.
void BM_NumberHeadings(benchmark::State& state) {
  std::vector<Location> headings;
  std::vector<Page> pages = heading_pages(state.range(0), headings);
  const Counter counter(CounterKey::selector(Selector::elem(HeadingElem::vtable())));
  const Numbering numbering = Numbering::pattern(Str("1.1"));
  for (auto _ : state) {
    state.PauseTiming();
    // A new document each time, so the sequence and the query are computed afresh.
    PagedIntrospector introspector = PagedIntrospector::new_(pages);
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines()};
    engine.introspector = &introspector;
    state.ResumeTiming();
    for (Location at : headings) {
      benchmark::DoNotOptimize(counter.display_at(engine, at, StyleChain(), numbering, Span::detached()));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NumberHeadings)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RecordedPageQuestions)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// `s.get()` in a context at each of 10,000 markers, with an update of the state after every tenth
// marker, on pages of 20 elements.
void BM_StateGets(benchmark::State& state) {
  const State counted(Str("x"), Value(int64_t{0}));
  std::vector<Page> pages;
  std::vector<Location> markers;
  u128 next = 1;
  auto place = [&](Content elem) {
    if (next % 20 == 1) {
      pages.emplace_back();
      pages.back().frame = Frame::soft(Size());
    }
    Location at(next++ * 0x9E3779B97F4A7C15ULL);
    pages.back().frame.push(Point(), FrameItem{Tag::start(std::move(elem).located(at))});
    pages.back().frame.push(Point(), FrameItem{Tag::end(at, at.raw())});
    return at;
  };
  for (int64_t i = 0; i < 10'000; i++) {
    markers.push_back(place(SymbolElem::packed("x")));
    if (i % 10 == 9) place(counted.update(Span::detached(), StateUpdate::set(Value(i))));
  }
  const Value self = IntoValue<State>::into_value(counted);
  for (auto _ : state) {
    state.PauseTiming();
    // A new document each time, so the sequence and the counts are computed afresh.
    PagedIntrospector introspector = PagedIntrospector::new_(pages);
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines()};
    engine.introspector = &introspector;
    state.ResumeTiming();
    for (Location at : markers) {
      SharedVec<Arg> items;
      items.push(Arg{std::nullopt, Spanned<Value>{self, Span::detached()}, Span::detached()});
      Args args(Span::detached(), std::move(items));
      Context context(at, std::nullopt);
      benchmark::DoNotOptimize(kStateGet.function(engine, context, args));
    }
  }
  state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_StateGets)->Unit(benchmark::kMillisecond);

}  // namespace
