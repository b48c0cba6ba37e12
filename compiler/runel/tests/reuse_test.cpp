// The compile loop over memoised layout: page runs whose recorded questions still get the same
// answers are reused, and what a reused run asked still decides whether an iteration is stable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/layout/layout_caches.h"
#include "runel/library/foundations/bytes.h"
#include "runel/memo/cache_base.h"

namespace runel::compile_test {

namespace {

std::string text_of(const PagedDocument& document) {
  std::string out;
  for (const TextRun& run : runs_of(document)) out += run.text + "|";
  return out;
}

TEST(Reuse, TheSecondIterationReusesTheRunsThatAskedNothingNew) {
  // Three runs; only the last asks the page count, which the empty introspector does not know.
  auto world = project("/reuse/three-runs.rnl", "First\n#pagebreak()\nSecond\n#pagebreak()\n#context pages-seen()\n");
  uint64_t hits = layout_caches().page_run.hits();
  uint64_t misses = layout_caches().page_run.misses();
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_ok());
  EXPECT_EQ(result.output.value().pages.size(), 3u);
  EXPECT_EQ(text_of(result.output.value()), "First|Second|3|");
  // Iteration 1 lays out all three; iteration 2 reuses the first two and lays out the third again.
  EXPECT_EQ(layout_caches().page_run.misses() - misses, 4u);
  EXPECT_EQ(layout_caches().page_run.hits() - hits, 2u);
}

TEST(Reuse, AQuestionOfAReusedRunStillUnsettlesItsIteration) {
  // Run 1 counts the headings; run 2 adds one once it sees two pages. In iteration 2, run 1 is
  // reused (no heading yet in iteration 1's document either), but the heading that run 2 adds
  // changes its answer: the iteration is unstable, and iteration 3 shows the count.
  auto world = project("/reuse/late-heading.rnl",
                       "#context [headings: #query(heading).len()]\n#pagebreak()\n"
                       "#context if pages-seen() == 2 [= Late]\n");
  uint64_t hits = layout_caches().page_run.hits();
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_ok());
  EXPECT_EQ(text_of(result.output.value()), "headings: 1|Late|");
  // Run 1 in iteration 2, run 2 in iteration 3.
  EXPECT_EQ(layout_caches().page_run.hits() - hits, 2u);
}

TEST(Reuse, ASecondCompileOfTheSameWorldComesOutTheSame) {
  // The second compile finds everything cached; the questions the cached layout asked must still
  // reach each iteration, or iteration 1 would pass for stable.
  auto world = project("/reuse/twice.rnl", "A\n#pagebreak()\n#context pages-seen()\n");
  CompileResult first = compile(*world);
  CompileResult second = compile(*world);
  ASSERT_TRUE(first.output.is_ok());
  ASSERT_TRUE(second.output.is_ok());
  EXPECT_EQ(text_of(first.output.value()), "A|2|");
  EXPECT_EQ(text_of(second.output.value()), text_of(first.output.value()));
  ASSERT_EQ(second.warnings.size(), 1u);
  EXPECT_EQ(second.warnings[0].message, "saw 2 pages");
}

TEST(Reuse, AOneShotCompileLeavesNothingThatOutlivesAChangeOfItsFiles) {
  // A one-shot compile records nothing of its world, which cannot change under it; what it leaves
  // in the caches must then serve no compile but itself. Each file is read inside layout, by a
  // memoised call, in each of the orders.
  for (CacheUse first : {CacheUse::OneShot, CacheUse::Keep}) {
    const std::string name = first == CacheUse::OneShot ? "one-shot-first" : "kept-first";
    auto world = project("/reuse/" + name + ".rnl", "#context read(\"/reuse/" + name + ".txt\")\n");
    world->add_bytes("/reuse/" + name + ".txt", Bytes::from_string("Before"));
    CompileResult before = compile(*world, first);
    world->add_bytes("/reuse/" + name + ".txt", Bytes::from_string("After"));
    CompileResult after = compile(*world, first == CacheUse::OneShot ? CacheUse::Keep : CacheUse::OneShot);
    ASSERT_TRUE(before.output.is_ok()) << name;
    ASSERT_TRUE(after.output.is_ok()) << name;
    EXPECT_EQ(text_of(before.output.value()), "Before|") << name;
    EXPECT_EQ(text_of(after.output.value()), "After|") << name;
  }
}

}  // namespace

}  // namespace runel::compile_test
