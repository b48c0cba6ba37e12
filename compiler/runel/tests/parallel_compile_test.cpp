// A long page run compiled on one thread and on eight: the paragraphs laid out ahead of the flow
// on the pool must give the bytes of a sequential compile.
#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile_pdf.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/eviction.h"
#include "runel/pdf/pdf.h"
#include "runel/realize/realize.h"

namespace runel {
namespace parallel_compile_test {

// A document shaped like the compile benchmark's (bench/gen_doc.py): an outline, numbered
// headings and equations, five paragraphs of 90 words with strong and emphasised ones, references,
// a list and a table per section, and no page break, so the whole body is one page run.
std::string benchmark_like(int sections) {
  static const char* const kWords[] = {"lorem", "ipsum", "dolor",   "sit",    "amet",   "consectetur", "adipiscing",
                                       "elit",  "sed",   "eiusmod", "tempor", "labore", "magna",       "aliqua",
                                       "enim",  "minim", "veniam",  "quis",   "nostrud"};
  uint64_t state = 7;
  auto word = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return std::string(kWords[(state >> 33) % std::size(kWords)]);
  };
  std::string text =
      "#set page(paper: \"a4\", margin: 2.5cm, numbering: \"1\")\n#set text(size: 11pt)\n"
      "#set heading(numbering: \"1.1\")\n#set math.equation(numbering: \"(1)\")\n#outline()\n";
  for (int s = 1; s <= sections; ++s) {
    std::string n = std::to_string(s);
    text += "= Section " + n + " <sec" + n + ">\n";
    for (int p = 0; p < 5; ++p) {
      for (int w = 0; w < 90; ++w) {
        std::string next = word();
        if (w == 0) next[0] = static_cast<char>(next[0] - 'a' + 'A');
        if (w == 5 || w == 47) next = "*" + next + "*";
        if (w == 21 || w == 66) next = "_" + next + "_";
        text += (w == 0 ? "" : " ") + next;
      }
      text += ".\n\n";
    }
    text += "$ integral_0^1 x^" + n + " dif x = 1/" + std::to_string(s + 1) + " $ <eq" + n + ">\n\n";
    text += "See @sec" + std::to_string(s > 1 ? s - 1 : 1) + " and @eq" + n + ".\n\n";
    text += "- First " + n + "\n- Second\n- Third\n\n";
    text += "#table(columns: 2, table.header[Item][Count], [First " + n + "], [" + n + "], [Second], [" +
            std::to_string(2 * s) + "])\n\n";
  }
  return text;
}

// Hits and misses by cache name.
using Counts = std::map<std::string, std::pair<uint64_t, uint64_t>>;

Counts cache_counts() {
  Counts out;
  memo::for_each_cache(
      [](const memo::CacheBase& cache, void* into) {
        auto& [hits, misses] = (*static_cast<Counts*>(into))[std::string(cache.name())];
        hits += cache.hits();
        misses += cache.misses();
      },
      &out);
  return out;
}

struct Compiled {
  std::vector<uint8_t> pdf;
  size_t pages = 0;
  // Top-level segments the realization in order did not find cached.
  uint64_t realized_in_order = 0;
  // What the compile cost each cache.
  Counts counts;
};

// A compile and export with the pool limited to `threads`, cold unless `warm`.
Compiled compiled_at(size_t threads, const World& world, CacheUse caches = CacheUse::Keep, bool warm = false) {
  if (!warm) memo::evict(0);
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  tbb::task_arena arena(static_cast<int>(threads));
  Compiled out;
  Counts before = cache_counts();
  SegmentCounts segments = segment_counts();
  arena.execute([&] {
    PdfCompile run = compile_pdf(world, PdfOptions::default_(), caches);
    if (run.compile.output.is_err() || !run.pdf || run.pdf->is_err()) {
      ADD_FAILURE() << "compile or export failed at " << threads << " threads";
      return;
    }
    out.pdf = run.pdf->value();
    out.pages = run.pages;
  });
  for (const auto& [name, counts] : cache_counts()) {
    out.counts[name] = {counts.first - before[name].first, counts.second - before[name].second};
  }
  out.realized_in_order = segment_counts().realized - segments.realized;
  return out;
}

// The regions that eight threads found laid out ahead, the most of up to three compiles, `first`
// among them: the flow lays out itself a region whose job has not started yet, as happens to many
// on a loaded host, so one compile may find few; a look-ahead that does not work finds few in all.
uint64_t regions_found_ahead(const World& world, CacheUse caches, Compiled& first, uint64_t wanted) {
  uint64_t found = first.counts["layout_region"].first;
  for (int again = 0; again < 2 && found <= wanted; ++again)
    found = std::max(found, compiled_at(8, world, caches).counts["layout_region"].first);
  return found;
}

TEST(ParallelCompile, OneAndEightThreadsGiveTheSameFile) {
  constexpr int kSections = 110;
  std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/benchmark.rnl", benchmark_like(kSections));
  Compiled one = compiled_at(1, *world);
  Compiled eight = compiled_at(8, *world);
  ASSERT_GT(one.pages, 100u);
  EXPECT_EQ(eight.pages, one.pages);
  EXPECT_TRUE(eight.pdf == one.pdf) << "the files differ";
  // The paragraphs and the unbreakable blocks (headings, equations) were laid out ahead, with hits
  // beyond the sequential compile's, and the layout found each one prepared, with no miss of its
  // own; so were the tables' cells and the lists' items, which the layout takes with their blocks. Two jobs that ask the same key at
  // once may both miss before either stores its entry (equal list items, equal cells); a few such
  // misses are allowed, a miss per laid-out child is not.
  constexpr size_t kRacedMisses = 8;
  auto expect_no_misses_of_its_own = [&](const char* cache) {
    SCOPED_TRACE(cache);
    EXPECT_GE(eight.counts[cache].second, one.counts[cache].second);
    EXPECT_LE(eight.counts[cache].second, one.counts[cache].second + kRacedMisses);
  };
  for (const char* cache : {"layout_paragraph", "layout_block"}) {
    expect_no_misses_of_its_own(cache);
    EXPECT_GT(eight.counts[cache].first, one.counts[cache].first + kSections) << cache;
  }
  expect_no_misses_of_its_own("layout_fragment");
  expect_no_misses_of_its_own("layout_inline");
  // Lists and tables are laid out ahead at the top of a region: the flow takes that layout where
  // the block starts lower and still fits, and lays it out again where it breaks. So are the
  // outline's entries in the later iterations, which gain their page numbers there.
  EXPECT_GT(eight.counts["layout_breakable_block"].first, one.counts["layout_breakable_block"].first + 2 * kSections);
}

// An edit's flow takes most of its regions whole from the region memo, so the entries of the
// blocks in them go unused and are dropped after a few compiles: later edits leave those blocks to
// the flow instead of laying every one of them out ahead again, each time. Unbreakable blocks whose
// entries still hold are not even looked up ahead.
TEST(ParallelCompile, BlocksDroppedUnusedAreNotLaidOutAheadOnEveryEdit) {
  constexpr int kSections = 20;
  std::string text = benchmark_like(kSections);
  std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/dropped.rnl", text);
  compiled_at(4, *world);
  const size_t letter = text.find("lorem", text.size() / 2) + 1;
  for (char c : std::string("abcdefg")) {
    SCOPED_TRACE(c);
    text[letter] = c;
    world->add_source("/parallel/dropped.rnl", text);
    Compiled warm = compiled_at(4, *world, CacheUse::Keep, true);
    EXPECT_LT(warm.counts["layout_breakable_block"].second, static_cast<uint64_t>(kSections));
    // Nor are the numbered equations, whose entries still hold: each iteration would look them up.
    const auto [block_hits, block_misses] = warm.counts["layout_block"];
    EXPECT_LT(block_hits + block_misses, static_cast<uint64_t>(2 * kSections));
  }
}

// Tables and lists are laid out ahead at the top of a region, then by the flow where they land:
// what the ahead layout kept (markers, cells of rows at their final heights, headers, columns) is
// only taken where the flow asks for the same, never where a row broke or grew there, and each
// case gives the bytes of a sequential compile.
TEST(ParallelCompile, TablesAndListsLaidOutAheadGiveTheSequentialFile) {
  const char* const kCases[] = {
      // Fits where it lands and ahead.
      "#table(columns: 2, table.header[Item][Count], [First], [1], [Second], [2])",
      // A cell taller than what is left: the row breaks where the table lands, not ahead.
      "#table(columns: (1fr, auto), [#lorem(120)], [tall])",
      // A repeated header over a table longer than a page.
      "#table(columns: 3, table.header[A][B][C], ..range(60).map(n => [#n]))",
      // A cell spanning rows, a fixed row and gutters.
      "#table(columns: 2, rows: (auto, 1cm, auto), gutter: 3pt, table.cell(rowspan: 2)[spans], [a], [b], [c], [d])",
      // Rows kept together, a footer, a grid in a cell.
      "#table(columns: 2, table.header[H][I], table.cell(breakable: false)[#lorem(30)], [x], "
      "table.footer[F][G])\n#grid(columns: 2, [#table(columns: 2, [in], [side])], [out])",
      // Lists, an enumeration with wide numbers, a nested list.
      "- First\n- Second\n  - Nested\n- Third\n\n+ One\n+ Two\n\n#enum(start: 998)[a][b][c]",
  };
  std::string text = "#set page(height: 9cm, width: 12cm, margin: 1cm)\n";
  for (int round = 0; round < 4; ++round) {
    for (const char* c : kCases) {
      // Paragraphs of changing length move every case to a new height each round.
      text += "#lorem(" + std::to_string(15 + 11 * round) + ")\n\n" + c + "\n\n";
    }
  }
  std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/tables.rnl", text);
  Compiled one = compiled_at(1, *world);
  Compiled eight = compiled_at(8, *world);
  ASSERT_GT(one.pages, 10u);
  EXPECT_EQ(eight.pages, one.pages);
  EXPECT_TRUE(eight.pdf == one.pdf) << "the files differ";
  // Cells and markers laid out ahead were found by the flow, and so were whole tables and lists
  // where they still fit.
  EXPECT_GT(eight.counts["layout_fragment"].first, one.counts["layout_fragment"].first + 600);
  EXPECT_GT(eight.counts["layout_breakable_block"].first, one.counts["layout_breakable_block"].first);
}

// The export walks pages on the pool and draws them into the file in page order: fonts and
// opacities are numbered in their first use over the document, not over a page, as a one-shot
// export on one thread gives by walking each page in place.
TEST(ParallelCompile, PagesWalkedAheadAreNumberedAndMarkedAsInPageOrder) {
  const std::string text =
      "#set page(height: 5cm)\n"
      "Plain words and #text(fill: rgb(0, 0, 0, 50%))[half] ones.\n#pagebreak()\n"
      "*Strong*\n\nx~y\n\n#text(fill: rgb(0, 0, 0, 25%))[quarter] and #text(fill: rgb(0, 0, 0, 50%))[half] "
      "_emphasised_ words.\n#pagebreak()\n"
      "_Emphasised_ and *strong* words.\n#pagebreak()\n"
      "x~y~z\n";
  std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/pages.rnl", text);
  Compiled in_place = compiled_at(1, *world, CacheUse::OneShot);
  ASSERT_EQ(in_place.pages, 4u);
  for (auto [threads, caches] : {std::pair{8, CacheUse::OneShot}, {1, CacheUse::Keep}, {8, CacheUse::Keep}}) {
    SCOPED_TRACE(testing::Message() << threads << " threads, keeping pages " << (caches == CacheUse::Keep));
    EXPECT_TRUE(compiled_at(threads, *world, caches).pdf == in_place.pdf) << "the files differ";
  }
}

// The top level's segments are realized ahead on the pool, and the realization in order takes
// them from the cache. Equal headings and list items place their elements after the ones before
// them: those segments are realized ahead again from the counts the first round found. The
// benchmark's later iterations ask a new introspector: the segments that asked the one before
// (headings, references, the outline) are realized ahead again, from the counts they started
// from then.
TEST(ParallelCompile, SegmentsRealizedAheadAreTakenInOrder) {
  std::string repeated;
  for (int s = 0; s < 40; ++s) repeated += "= Same\nA paragraph under a heading like every other.\n\n- Item\n- Item\n\n";
  struct Case {
    std::string text;
    // The in-order realizations at four threads are below this share of one thread's.
    int per_mille;
  };
  for (const Case& c : {Case{repeated, 50}, Case{benchmark_like(12), 50}}) {
    std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/segments.rnl", c.text);
    Compiled one = compiled_at(1, *world);
    Compiled four = compiled_at(4, *world);
    EXPECT_TRUE(four.pdf == one.pdf) << "the files differ";
    ASSERT_GT(one.realized_in_order, 50u);
    EXPECT_LT(four.realized_in_order * 1000, one.realized_in_order * c.per_mille);
  }
}

// An edit whose new segments are two realizes them ahead and takes them in order; one new
// segment is realized in order. Either way the file is a cold compile's.
TEST(ParallelCompile, AnEditRealizesItsNewSegmentsAheadFromTwo) {
  const std::string text = benchmark_like(12);
  auto edited = [&](std::initializer_list<double> places) {
    std::string out = text;
    for (double place : places) {
      out[out.find("lorem", static_cast<size_t>(place * static_cast<double>(out.size()))) + 1] = 'q';
    }
    return out;
  };
  struct Case {
    const char* name;
    std::string text;
    uint64_t in_order;
  };
  for (const Case& c : {Case{"two paragraphs apart", edited({0.1, 0.9}), 0}, Case{"one paragraph", edited({0.5}), 1}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/edits.rnl", text);
    compiled_at(4, *world);
    world->add_source("/parallel/edits.rnl", c.text);
    // Without the later iterations laid out beside the first, which may realize the new segment in
    // order before the first has realized it ahead.
    memo::Dropped foresight;
    memo::evict_named_into("iteration_ahead", 0, foresight);
    Compiled warm = compiled_at(4, *world, CacheUse::Keep, true);
    EXPECT_EQ(warm.realized_in_order, c.in_order);
    EXPECT_TRUE(warm.pdf == compiled_at(1, *world).pdf) << "the files differ";
  }
}

// An edit's later iterations are laid out beside its first, on what the last compile's read, and
// each is taken only if the real iteration before it answers its questions alike: a letter leaves
// them all, a new heading changes what the outline and the references are told. The export made
// on the last of them is the file only when that one is the output.
TEST(ParallelCompile, LaterIterationsLaidOutAheadGiveAColdCompilesFile) {
  const std::string text = benchmark_like(12);
  std::string letter = text;
  letter[letter.find("lorem", text.size() / 2) + 1] = 'q';
  std::string heading = text;
  heading.insert(heading.find("= Section 5 <sec5>"), "= Added\n\nWords.\n\n");
  struct Case {
    const char* name;
    std::string text;
    bool all_taken;
    // An editor may make its world anew for every compile.
    bool new_world;
  };
  for (const Case& c : {Case{"a letter", letter, true, false}, Case{"a heading", heading, false, false},
                        Case{"a letter, in a new world", letter, true, true}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/ahead.rnl", text);
    const uint64_t iterations = compiled_at(4, *world).counts["layout_document"].second;
    ASSERT_GE(iterations, 3u);
    if (c.new_world) {
      world = compile_test::project("/parallel/ahead.rnl", c.text);
    } else {
      world->add_source("/parallel/ahead.rnl", c.text);
    }
    Compiled warm = compiled_at(4, *world, CacheUse::Keep, true);
    const auto [taken, refused] = warm.counts["iteration_ahead"];
    const auto [export_taken, export_wasted] = warm.counts["export_ahead"];
    if (c.all_taken) {
      EXPECT_EQ(taken, iterations - 1);
      EXPECT_EQ(refused, 0u);
      EXPECT_EQ(export_taken, 1u);
      EXPECT_EQ(export_wasted, 0u);
    } else {
      EXPECT_GE(refused, 1u);
      EXPECT_EQ(export_taken, 0u);
    }
    EXPECT_TRUE(warm.pdf == compiled_at(1, *world).pdf) << "the files differ";
  }
}

// A later iteration breaks the pages where the one before did, yet every region misses the memo:
// the references carry their targets as the last iteration found them. Those regions are laid out
// ahead from the starts the last iteration noted, and the flow takes them in order. Each case
// starts regions with something carried over: a table broken across pages, a float waiting for
// room, a footnote (whose starts are not kept), tags of a heading that moved on.
TEST(ParallelCompile, RegionsLaidOutAheadGiveTheSequentialFile) {
  std::string text =
      "#set page(height: 8cm, width: 10cm, margin: 1cm)\n#set heading(numbering: \"1.\")\n#outline()\n";
  for (int s = 1; s <= 30; ++s) {
    std::string n = std::to_string(s);
    text += "= Part " + n + " <part" + n + ">\n#lorem(" + std::to_string(20 + 7 * (s % 5)) + ")\n\n";
    text += "See @part" + std::to_string(s > 1 ? s - 1 : 1) + ".\n\n";
    if (s % 5 == 0) text += "#table(columns: 2, table.header[N][Square], ..range(18).map(k => ([#k], [#(k * k)])).flatten())\n\n";
    if (s % 7 == 0) text += "#place(top, float: true)[#rect(height: 4cm, width: 100%)]\n\n";
    if (s % 11 == 0) text += "Noted#footnote[A note on part " + n + ".] here.\n\n";
  }
  std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/regions.rnl", text);
  for (CacheUse caches : {CacheUse::Keep, CacheUse::OneShot}) {
    SCOPED_TRACE(caches == CacheUse::Keep ? "keeping caches" : "one shot");
    Compiled one = compiled_at(1, *world, caches);
    Compiled eight = compiled_at(8, *world, caches);
    ASSERT_GT(one.pages, 20u);
    EXPECT_EQ(eight.pages, one.pages);
    EXPECT_TRUE(eight.pdf == one.pdf) << "the files differ";
    // Most regions of the last iteration were found laid out ahead.
    const uint64_t wanted = one.counts["layout_region"].first + one.pages / 2;
    EXPECT_GT(regions_found_ahead(*world, caches, eight, wanted), wanted);
  }
}

// The second iteration's outline lists the headings that the first one's could not, so its flow
// has more children; past the outline's page its pages start where the first iteration's did,
// shifted by as many children, yet miss the memo, their references resolved now. They are laid
// out ahead from the shifted starts, and the flow takes them in order.
TEST(ParallelCompile, RegionsLaidOutAheadFromStartsPastNewChildren) {
  std::string text =
      "#set page(height: 8cm, width: 10cm, margin: 1cm)\n#set heading(numbering: \"1.\")\n#outline()\n"
      "#colbreak()\n";
  for (int s = 1; s <= 6; ++s) {
    std::string n = std::to_string(s);
    text += "= Part " + n + " <part" + n + ">\n#lorem(" + std::to_string(300 + 40 * (s % 3)) + ")\n\n";
    text += "See @part" + std::to_string(s > 1 ? s - 1 : 1) + ".\n\n";
  }
  std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/shifted.rnl", text);
  Compiled one = compiled_at(1, *world, CacheUse::OneShot);
  Compiled eight = compiled_at(8, *world, CacheUse::OneShot);
  ASSERT_GT(one.pages, 15u);
  EXPECT_EQ(eight.pages, one.pages);
  EXPECT_TRUE(eight.pdf == one.pdf) << "the files differ";
  const uint64_t wanted = one.counts["layout_region"].first + one.pages / 2;
  EXPECT_GT(regions_found_ahead(*world, CacheUse::OneShot, eight, wanted), wanted);
}

// A one-shot compile words a long flow's children a window at a time, ahead of its front, and lets
// the words behind the front go. Regions in later windows, and regions that read across two, must
// still find the entries laid out ahead, keyed as the flow's own calls key them.
TEST(ParallelCompile, RegionsOfAFlowWordedInWindowsFindTheirEntriesLaidOutAhead) {
  std::string text =
      "#set page(height: 16cm, width: 10cm, margin: 1cm)\n#set heading(numbering: \"1.\")\n#outline()\n"
      "#colbreak()\n";
  // Some 18,000 children, three to a short paragraph: more than one window holds.
  for (int s = 1; s <= 8; ++s) {
    std::string n = std::to_string(s);
    text += "= Part " + n + " <part" + n + ">\nSee @part" + std::to_string(s > 1 ? s - 1 : 1) + ".\n\n";
    text += "#for k in range(750) [x #parbreak()]\n\n";
  }
  std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/windows.rnl", text);
  Compiled one = compiled_at(1, *world, CacheUse::OneShot);
  Compiled eight = compiled_at(8, *world, CacheUse::OneShot);
  Compiled kept = compiled_at(8, *world, CacheUse::Keep);
  ASSERT_GT(one.pages, 200u);
  EXPECT_TRUE(eight.pdf == one.pdf) << "the files differ";
  EXPECT_TRUE(kept.pdf == one.pdf) << "the files differ";
  const uint64_t wanted = one.counts["layout_region"].first + one.pages / 2;
  EXPECT_GT(regions_found_ahead(*world, CacheUse::OneShot, eight, wanted), wanted);
}

// A long flow's parts make the region memo's words of their children as they collect them, a part
// taken whole from its record with its paragraphs' words as that record keeps them. After a letter
// changed late in the flow, every other page's region must still find its entry, and the file must
// be a cold compile's.
TEST(ParallelCompile, AnEditInAFlowCollectedInPartsLeavesTheOtherRegionsToTheMemo) {
  std::string text =
      "#set page(height: 10cm, width: 10cm, margin: 1cm, numbering: \"1\")\n"
      "#set heading(numbering: \"1.\")\n";
  for (int p = 1; p <= 480; ++p) {
    if (p % 40 == 1) text += "= Part " + std::to_string(p / 40 + 1) + "\n\n";
    text += "Paragraph " + std::to_string(p) + " has a few words, long enough to wrap over two lines.\n\n";
  }
  std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/edited.rnl", text);
  Compiled cold = compiled_at(8, *world);
  ASSERT_GT(cold.pages, 20u);
  text[text.find("Paragraph 470 has") + 12] = 'Q';
  world->add_source("/parallel/edited.rnl", text);
  Compiled edited = compiled_at(8, *world, CacheUse::Keep, true);
  const uint64_t iterations = edited.counts["layout_document"].second;
  ASSERT_GE(iterations, 1u);
  // Each iteration composes the edited page, and at most a few more where two threads met.
  EXPECT_LE(edited.counts["layout_region"].second, 3 * iterations);
  EXPECT_GE(edited.counts["layout_region"].first, iterations * (edited.pages - 3));
  EXPECT_TRUE(compiled_at(8, *world).pdf == edited.pdf) << "the files differ";
}

// A long flow's children are collected in parts on the pool: its warnings come in the order of one
// collection and stop where that one stops, at the first error, even with parts after it.
TEST(ParallelCompile, AFlowCollectedInPartsWarnsAndFailsAsOneCollection) {
  std::string text = "#show math.equation: set text(font: \"DejaVu Sans Mono\")\n";
  for (int p = 0; p < 600; ++p) {
    if (p == 350) text += "#place(float: true, horizon)[x]\n\n";
    text += "Paragraph " + std::to_string(p) + (p % 40 == 0 ? " with $x$." : ".") + "\n\n";
  }
  std::unique_ptr<MemoryWorld> world = compile_test::project("/parallel/parts.rnl", text);
  auto diagnostics_at = [&](size_t threads) {
    memo::evict(0);
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    tbb::task_arena arena(static_cast<int>(threads));
    std::vector<std::string> out;
    arena.execute([&] {
      CompileResult result = compile(*world, CacheUse::Keep);
      for (const CompilerDiagnostic& warning : result.warnings) {
        out.push_back("warning " + std::to_string(warning.span.span_word()) + " " + warning.message.str());
      }
      if (result.output.is_ok()) return;
      for (const CompilerDiagnostic& error : result.output.error()) {
        out.push_back("error " + std::to_string(error.span.span_word()) + " " + error.message.str());
      }
    });
    return out;
  };
  const std::vector<std::string> one = diagnostics_at(1);
  // One warning per equation before the misplaced element, then its error.
  ASSERT_EQ(one.size(), 10u);
  EXPECT_NE(one.back().find("vertical floating placement must be"), std::string::npos) << one.back();
  EXPECT_EQ(diagnostics_at(4), one);
}

}  // namespace parallel_compile_test
}  // namespace runel
