// Memoised layout over whole documents: what a second layout reuses, what an edit or another
// introspector makes run again, and that reused results equal fresh ones.
#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document_fixture.h"
#include "layout_world.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/flow.h"
#include "runel/layout/layout_caches.h"
#include "runel/layout/pages.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/layout/regions.h"
#include "runel/memo/cache.h"
#include "runel/memo/eviction.h"
#include "runel/memo/release.h"
#include "runel/test_support/cache_counts.h"
#include "runel/test_support/frame_dump.h"

namespace runel::layout_memo_test {

struct Counts {
  uint64_t hits = 0;
  uint64_t misses = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};

// The counters of every layout cache.
struct Snapshot {
  Counts document, page_run, fragment, paragraph, block, breakable_block, inline_content;

  static Snapshot take() {
    LayoutCaches caches = layout_caches();
    auto of = [](const memo::CacheBase& cache) { return Counts{cache.hits(), cache.misses()}; };
    return {of(caches.document), of(caches.page_run),        of(caches.fragment),      of(caches.paragraph),
            of(caches.block),    of(caches.breakable_block), of(caches.inline_content)};
  }
  Snapshot since(const Snapshot& before) const {
    auto minus = [](Counts a, Counts b) { return Counts{a.hits - b.hits, a.misses - b.misses}; };
    return {minus(document, before.document),
            minus(page_run, before.page_run),
            minus(fragment, before.fragment),
            minus(paragraph, before.paragraph),
            minus(block, before.block),
            minus(breakable_block, before.breakable_block),
            minus(inline_content, before.inline_content)};
  }
};

struct Outcome {
  SourceResult<PagedDocument> document;
  std::string warnings;
};

// A main source that can be edited in place (keeping the spans of what the edit leaves alone),
// evaluated afresh after each edit and laid out with a sink of its own each time.
class Project {
 public:
  Project(std::string_view path, std::string text)
      : m_world(test_support::library(), path, std::move(text)), m_source(m_world.source(m_world.main()).release_value()) {
    m_world.add_builtin_fonts();
    evaluate();
  }

  void replace(std::string_view text) {
    m_source.replace(text);
    evaluate();
  }

  // Lays out without the document's memo, and without letting anything go after the runs, as
  // a compile's iteration does.
  Outcome lay_out_once() {
    m_once = true;
    Outcome outcome = lay_out();
    m_once = false;
    return outcome;
  }

  Outcome lay_out(const Introspector* introspector = nullptr) {
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, test_support::full_routines(), &m_world, introspector, nullptr, &m_world.library()};
    SourceResult<PagedDocument> document =
        m_once ? layout_document_once(engine, m_content, StyleChain(), OnceLayout{}) : create(engine, m_content, StyleChain());
    std::string warnings;
    for (const CompilerDiagnostic& warning : sink.warnings()) warnings += warning.message.str() + "\n";
    return {std::move(document), warnings};
  }

 private:
  void evaluate() {
    Sink sink;
    TraceTarget no_target;
    SourceResult<Module> module = eval(m_world, m_world.library(), no_target, sink, Route::root(), m_source);
    ASSERT_TRUE(module.is_ok()) << module.error()[0].message.str();
    m_content = module.value().content();
  }

  MemoryWorld m_world;
  Source m_source;
  Content m_content;
  bool m_once = false;
};

// Ninety words of varying length, different for every seed.
std::string paragraph(size_t seed) {
  static const char* const kWords[] = {"layout", "of",    "a",       "page",  "flows",  "lines",  "into",
                                       "regions", "where", "spacing", "keeps", "the",    "blocks", "apart",
                                       "and",     "every", "heading", "stays", "beside", "what",   "follows"};
  std::string text = "P" + std::to_string(seed);
  for (size_t w = 0; w < 90; w++) text += std::string(" ") + kWords[(seed * 7 + w * 13) % std::size(kWords)];
  return text + ".";
}

// About `pages` pages of a heading and seven paragraphs each, a page break every three pages, so
// the document is cut into several runs.
std::string document(size_t pages) {
  std::string text;
  for (size_t p = 0; p < pages; p++) {
    text += "= Section " + std::to_string(p) + "\n\n";
    for (size_t i = 0; i < 7; i++) text += paragraph(p * 7 + i) + "\n\n";
    if (p % 3 == 2 && p + 1 < pages) text += "#pagebreak()\n\n";
  }
  return text;
}

void expect_equal_pages(const PagedDocument& a, const PagedDocument& b) {
  ASSERT_EQ(a.pages.size(), b.pages.size());
  for (size_t i = 0; i < a.pages.size(); i++) {
    EXPECT_EQ(a.pages[i].frame.size(), b.pages[i].frame.size()) << "page " << i;
    EXPECT_EQ(a.pages[i].frame.items_hash(), b.pages[i].frame.items_hash()) << "page " << i;
  }
}

TEST(LayoutMemo, ASecondLayoutRunsEveryBodyOnce) {
  Project project("/memo/thirty.rnl", document(30));
  Snapshot start = Snapshot::take();
  Outcome first = project.lay_out();
  ASSERT_TRUE(first.document.is_ok()) << first.document.error()[0].message.str();
  EXPECT_GE(first.document.value().pages.size(), 30u);
  Snapshot cold = Snapshot::take().since(start);
  EXPECT_EQ(cold.document, (Counts{0, 1}));
  EXPECT_EQ(cold.page_run.misses, 10u);
  EXPECT_GE(cold.paragraph.misses, 210u);

  Snapshot before = Snapshot::take();
  Outcome second = project.lay_out();
  ASSERT_TRUE(second.document.is_ok());
  Snapshot warm = Snapshot::take().since(before);
  // The document's entry answers; nothing inside it runs again.
  EXPECT_EQ(warm.document, (Counts{1, 0}));
  EXPECT_EQ(warm.page_run, Counts{});
  EXPECT_EQ(warm.paragraph, Counts{});
  EXPECT_EQ(warm.fragment, Counts{});
  EXPECT_EQ(warm.block, Counts{});
  EXPECT_EQ(warm.breakable_block, Counts{});
  expect_equal_pages(first.document.value(), second.document.value());
}

// In a compile with no next compile, a page flow lets the shaped text and the inline fragments go
// once it has collected its children, and the paragraphs of the round before that it did not take,
// without waiting for its regions. An editor's layout (stale entries kept) keeps them all. The
// document is cut into several runs, so several page flows collect, on one thread or several; a
// flow that starts after the others have collected lays out again what it finds gone.
TEST(LayoutMemo, AOneShotPageFlowLetsItsParagraphMemosGoOnceCollected) {
  struct DropsStale {
    DropsStale() { memo::set_drops_stale(true); }
    ~DropsStale() { memo::set_drops_stale(false); }
  };
  const std::string text = document(7);
  std::string edited = text;
  // One paragraph a section, so that every run is laid out again: a run taken whole asks for none
  // of its paragraphs.
  for (size_t p = 0; p < 7; p++) {
    const std::string old = paragraph(p * 7);
    edited.replace(edited.find(old), old.size(), paragraph(1000 + p));
  }
  const memo::CacheBase& paragraphs = layout_caches().paragraph;
  auto settled = [] { memo::wait_released(); };
  memo::evict(0);
  settled();
  Project project("/memo/once.rnl", text);
  ASSERT_TRUE(project.lay_out_once().document.is_ok());
  settled();
  EXPECT_GT(test_support::cache_size("shaped_segment"), 0u);
  EXPECT_GT(test_support::cache_size("layout_inline"), 0u);
  memo::evict(0);
  settled();

  // What the edited document alone leaves of paragraphs.
  Project fresh("/memo/once-edited.rnl", edited);
  size_t edited_alone = 0;
  {
    DropsStale one_shot;
    ASSERT_TRUE(fresh.lay_out_once().document.is_ok());
    settled();
    edited_alone = paragraphs.size();
    EXPECT_EQ(test_support::cache_size("shaped_segment"), 0u);
    EXPECT_EQ(test_support::cache_size("layout_inline"), 0u);
  }
  memo::evict(0);
  settled();

  DropsStale one_shot;
  ASSERT_TRUE(project.lay_out_once().document.is_ok());
  settled();
  EXPECT_EQ(test_support::cache_size("shaped_segment"), 0u);
  EXPECT_EQ(test_support::cache_size("layout_inline"), 0u);
  ASSERT_GT(paragraphs.size(), 0u) << "what a round made is kept for the next";
  memo::evict(1);
  project.replace(edited);
  Outcome next = project.lay_out_once();
  ASSERT_TRUE(next.document.is_ok());
  settled();
  EXPECT_EQ(paragraphs.size(), edited_alone) << "the seven edited paragraphs' old entries should be gone";
  EXPECT_EQ(test_support::dump_pages(next.document.value()), test_support::dump_pages(fresh.lay_out_once().document.value()));
  memo::evict(0);
  settled();
}

TEST(LayoutMemo, OneEditedWordMissesOnlyItsParagraphAndTheBodiesAroundIt) {
  // A sequential layout's hits: on more threads a flow also looks its paragraphs up ahead of itself.
  tbb::global_control sequential(tbb::global_control::max_allowed_parallelism, 1);
  std::string text = document(12);
  Project project("/memo/edit.rnl", text);
  Outcome before_edit = project.lay_out();
  ASSERT_TRUE(before_edit.document.is_ok());

  // A word of a paragraph in the middle of the third run, for another of the same length.
  const std::string target = paragraph(7 * 7 + 3);
  const size_t at = text.find(target);
  ASSERT_NE(at, std::string::npos);
  const size_t word = text.find(" of ", at);
  ASSERT_LT(word, at + target.size());
  text.replace(word, 4, " on ");
  project.replace(text);

  Snapshot before = Snapshot::take();
  Outcome edited = project.lay_out();
  ASSERT_TRUE(edited.document.is_ok());
  Snapshot warm = Snapshot::take().since(before);
  EXPECT_EQ(warm.document, (Counts{0, 1}));
  EXPECT_EQ(warm.page_run, (Counts{3, 1}));
  EXPECT_EQ(warm.paragraph.misses, 1u);
  EXPECT_EQ(warm.paragraph.hits, 3u * 7 - 1);
  // The run's three headings are breakable blocks, unchanged: each is reused, those on the edited
  // page from the block cache (the flow may ask again), the others with their whole page.
  EXPECT_EQ(warm.block.misses + warm.breakable_block.misses, 0u);
  EXPECT_GE(warm.breakable_block.hits, 1u);
  ASSERT_EQ(edited.document.value().pages.size(), before_edit.document.value().pages.size());

  // The warm layout equals a cold one.
  memo::evict(0);
  Snapshot before_cold = Snapshot::take();
  Outcome cold = project.lay_out();
  ASSERT_TRUE(cold.document.is_ok());
  Snapshot fresh = Snapshot::take().since(before_cold);
  EXPECT_EQ(fresh.page_run, (Counts{0, 4}));
  EXPECT_EQ(fresh.paragraph.hits, 0u);
  expect_equal_pages(edited.document.value(), cold.document.value());
  EXPECT_EQ(test_support::dump_pages(edited.document.value()), test_support::dump_pages(cold.document.value()));
}

TEST(LayoutMemo, AnEditOnEightThreadsPreparesNoParagraphTheCacheHolds) {
  // A flow lays its paragraphs out ahead of itself on the pool, but not those already cached: after
  // a one-word edit only the edited one is missing, and the flow lays that out itself.
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
  tbb::task_arena arena(8);
  arena.execute([] {
    std::string text = document(12);
    Project project("/memo/edit-eight.rnl", text);
    ASSERT_TRUE(project.lay_out().document.is_ok());
    const size_t word = text.find(" of ", text.find(paragraph(7 * 7 + 3)));
    ASSERT_NE(word, std::string::npos);
    text.replace(word, 4, " on ");
    project.replace(text);

    Snapshot before = Snapshot::take();
    ASSERT_TRUE(project.lay_out().document.is_ok());
    // Each of the edited run's other paragraphs is looked up once, by the flow.
    EXPECT_EQ(Snapshot::take().since(before).paragraph, (Counts{3 * 7 - 1, 1}));
  });
}

TEST(LayoutMemo, ARunWhoseQueryAnswersDifferentlyUnderTheNextIntrospectorMisses) {
  Project project("/memo/query.rnl", "= A\n\n#context query(heading).len()\n#pagebreak()\nplain text");
  Outcome first = project.lay_out(&EmptyIntrospector::shared());
  ASSERT_TRUE(first.document.is_ok());

  Snapshot before = Snapshot::take();
  Outcome second = project.lay_out(first.document.value().introspector.get());
  ASSERT_TRUE(second.document.is_ok());
  Snapshot next = Snapshot::take().since(before);
  // No heading before, one now: the run that asked lays out again, the other is reused.
  EXPECT_EQ(next.document, (Counts{0, 1}));
  EXPECT_EQ(next.page_run, (Counts{1, 1}));

  before = Snapshot::take();
  Outcome third = project.lay_out(second.document.value().introspector.get());
  ASSERT_TRUE(third.document.is_ok());
  EXPECT_EQ(Snapshot::take().since(before).document, (Counts{1, 0}));
  expect_equal_pages(second.document.value(), third.document.value());
}

// A fragment laid out at another position is reused unless it derived locations from it.
TEST(LayoutMemo, ABodyAtAnotherLocatorMissesOnlyWhenItLocatedSomething) {
  struct Case {
    const char* markup;
    bool located;
  };
  const Case cases[] = {{"= A heading", true}, {"plain words", false}};
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    test_support::DocumentRun run("/memo/locator-" + std::to_string(n++) + ".rnl", c.markup);
    Regions regions{Size(Abs::pt(200), Abs::pt(200)), Abs::pt(200), Axes<bool>(false, false), {}, std::nullopt};
    auto lay_out = [&](u128 position) {
      SourceResult<Fragment> fragment =
          flow::layout_fragment(run.engine(), run.content(), Locator(position, nullptr), StyleChain(), regions);
      EXPECT_TRUE(fragment.is_ok());
      return fragment.is_ok() ? fragment.value().frames().front().items_hash() : u128{0};
    };
    const u128 first = lay_out(1);
    Snapshot before = Snapshot::take();
    const u128 moved = lay_out(2);
    // Only the outer fragment: the heading's body inside it located nothing and is reused.
    EXPECT_EQ(Snapshot::take().since(before).fragment.misses, c.located ? 1u : 0u);
    // The tags of a located element carry its new location.
    EXPECT_EQ(moved != first, c.located);
    before = Snapshot::take();
    EXPECT_EQ(lay_out(1), first);
    EXPECT_EQ(Snapshot::take().since(before).fragment, (Counts{1, 0}));
  }
}

// Inline content outside a paragraph is reused at another height and position, unless something in
// it reads them: a box sized against the region's height, or a line number marker that takes a
// location. What is reused equals a fresh layout there.
TEST(LayoutMemo, InlineContentIsReusedWhereNothingInItReadsTheHeightOrTheLocator) {
  struct Case {
    const char* markup;
    bool reused;
    bool located;
  };
  const Case cases[] = {
      {"plain words #h(1em) spaced \\ and \"quoted\" #sym.arrow", true, false},
      {"words and #box(width: 1em, height: 50%, fill: black)", false, false},
      {"#set par.line(numbering: \"1\")\nnumbered words", false, true},
  };
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    test_support::DocumentRun run("/memo/inline-" + std::to_string(n++) + ".rnl", c.markup);
    auto lay_out = [&](u128 position, double height) {
      Regions regions{Size(Abs::pt(200), Abs::pt(height)), Abs::pt(height), Axes<bool>(false, false), {}, std::nullopt};
      SourceResult<Fragment> fragment =
          flow::layout_fragment(run.engine(), run.content(), Locator(position, nullptr), StyleChain(), regions);
      EXPECT_TRUE(fragment.is_ok());
      // The dump leaves locations out; the items' hash holds them.
      std::string out;
      if (fragment.is_ok()) {
        for (const Frame& frame : fragment.value().frames()) {
          u128 hash = frame.items_hash();
          out += test_support::dump_frame(frame) + std::to_string(static_cast<uint64_t>(hash >> 64)) + "\n";
        }
      }
      return out;
    };
    lay_out(1, 200);
    Snapshot before = Snapshot::take();
    const std::string moved = lay_out(2, 100);
    EXPECT_EQ(Snapshot::take().since(before).inline_content.hits, c.reused ? 1u : 0u);
    memo::evict(0);
    EXPECT_EQ(lay_out(2, 100), moved);
    EXPECT_EQ(lay_out(1, 100) != moved, c.located);
  }
}

// A nested flow that took all of itself into its first region, and read the height only to see that
// each child fitted (breakable blocks, padding, tables and lists included), is reused at any first height from the
// most it compared on; a flow with a share of the room left, or padded by one, runs again. Laid out where it does not fit, it runs again and breaks. What
// is reused equals a fresh layout there.
TEST(LayoutMemo, ANestedFlowIsReusedAtAnyFirstHeightItStillFitsIn) {
  struct Case {
    const char* markup;
    bool reused;
    // What the flow holds reads the height too, and runs again with it.
    bool inner_misses = false;
  };
  const Case cases[] = {
      {"first words\n\nsecond words\n\n#block(breakable: false, width: 1em, height: 1em, fill: black)", true},
      {"#block(inset: 2pt)[words in a block]\n\n#pad(top: 4pt)[padded words]", true},
      {"words #v(1fr) words", false},
      {"#pad(top: 10%)[padded by a share of the height]", false},
      // A table or grid whose rows all fit holds at more room, headers and gutters included.
      {"#table(columns: 2, table.header[Item][Count], [first words], [1], [second], [2])", true},
      {"#grid(columns: 2, gutter: 4pt, [a], [b], [c d e], [f])", true},
      // A share of the room, a cell spanning rows, a repeated footer or a cell reading the height
      // make it run again.
      {"#table(rows: (auto, 1fr), [a], [b])", false},
      {"#table(columns: 2, table.cell(rowspan: 2)[a], [b], [c])", false},
      {"#table([a], [b], table.footer[f])", false},
      {"#table(pad(top: 10%)[a], [c])", false, true},
      // So does a list or an enumeration whose items all fit, but not one whose item reads the height.
      {"- first item\n- second item with more words\n\n+ one\n+ two", true},
      {"#list(pad(top: 10%)[a], [c])", false, true},
  };
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    test_support::DocumentRun run("/memo/first-height-" + std::to_string(n++) + ".rnl", c.markup);
    const std::vector<Abs> backlog = {Abs::pt(300)};
    auto lay_out = [&](double height) {
      Regions regions{Size(Abs::pt(200), Abs::pt(height)), Abs::pt(300), Axes<bool>(false, false), backlog,
                      std::nullopt};
      SourceResult<Fragment> fragment =
          flow::layout_fragment(run.engine(), run.content(), Locator::root(), StyleChain(), regions);
      EXPECT_TRUE(fragment.is_ok());
      std::string out;
      if (fragment.is_ok()) {
        for (const Frame& frame : fragment.value().frames()) {
          out += test_support::dump_frame(frame) + std::to_string(static_cast<uint64_t>(frame.items_hash() >> 64)) +
                 "\n";
        }
      }
      return out;
    };
    lay_out(250);
    Snapshot before = Snapshot::take();
    const std::string lower = lay_out(150);
    // Run again, the flow itself misses; what it holds may still be reused.
    const uint64_t misses = Snapshot::take().since(before).fragment.misses;
    if (c.inner_misses) {
      EXPECT_GT(misses, 1u);
    } else {
      EXPECT_EQ(misses, c.reused ? 0u : 1u);
    }
    before = Snapshot::take();
    const std::string tight = lay_out(4);
    EXPECT_GE(Snapshot::take().since(before).fragment.misses, 1u);
    EXPECT_NE(tight, lower);
    memo::evict(0);
    EXPECT_EQ(lay_out(150), lower);
    EXPECT_EQ(lay_out(4), tight);
  }
}

TEST(LayoutMemo, EightThreadsLayingOutAtOnceGetEqualDocuments) {
  Project project("/memo/threads.rnl", document(6));
  memo::evict(0);
  std::vector<std::optional<Outcome>> outcomes(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < outcomes.size(); i++) {
    threads.emplace_back([&, i] { outcomes[i].emplace(project.lay_out()); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::optional<Outcome>& outcome : outcomes) {
    ASSERT_TRUE(outcome->document.is_ok());
    expect_equal_pages(outcomes[0]->document.value(), outcome->document.value());
  }
}

// An edit of a block's own styles alone (its content stays): the regions that hold it read those
// styles, so the warm layout lays them out again and equals a cold one.
TEST(LayoutMemo, ABlockWhoseOwnStylesAloneChangeIsLaidOutAgain) {
  std::string text = document(3);
  const size_t at = text.find("= Section 1\n");
  ASSERT_NE(at, std::string::npos);
  text.insert(at, "#[#set block(inset: 2pt)\n#block(stroke: 1pt)[A framed block]]\n\n");
  Project project("/memo/block-styles.rnl", text);
  ASSERT_TRUE(project.lay_out().document.is_ok());
  text.replace(text.find("inset: 2pt"), 10, "inset: 9pt");
  project.replace(text);
  Outcome warm = project.lay_out();
  ASSERT_TRUE(warm.document.is_ok());
  memo::evict(0);
  Outcome cold = project.lay_out();
  ASSERT_TRUE(cold.document.is_ok());
  EXPECT_EQ(test_support::dump_pages(warm.document.value()), test_support::dump_pages(cold.document.value()));
}

TEST(LayoutMemo, AFailedLayoutIsCachedAndReplaysItsDiagnostics) {
  Project project("/memo/failing.rnl", "#show math.equation: set text(font: \"DejaVu Sans Mono\")\n$a$\n\n#place(auto)[x]\n#pagebreak()\n$b$");
  Outcome first = project.lay_out();
  ASSERT_FALSE(first.document.is_ok());

  Snapshot before = Snapshot::take();
  Outcome second = project.lay_out();
  EXPECT_EQ(Snapshot::take().since(before).document, (Counts{1, 0}));
  ASSERT_FALSE(second.document.is_ok());
  EXPECT_EQ(second.document.error()[0].message.str(), "automatic positioning is only available for floating placement");
  EXPECT_EQ(second.document.error()[0].message.str(), first.document.error()[0].message.str());
  EXPECT_EQ(second.warnings, "current font is not designed for math\ncurrent font is not designed for math\n");
  EXPECT_EQ(second.warnings, first.warnings);
}

}  // namespace runel::layout_memo_test
