// The compile loop: one evaluation, up to five layouts against the previous layout's introspector,
// the warnings that survive, the convergence warnings, failures, and tracing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/library/docs.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/memo/eviction.h"
#include "runel/parallel/parallel.h"
#include "runel/syntax/source.h"
#include "runel/timing/timing.h"

namespace runel::compile_test {

namespace {

std::vector<std::string> messages(const Diagnostics& diagnostics) {
  std::vector<std::string> out;
  for (const CompilerDiagnostic& diag : diagnostics) out.push_back(diag.message.str());
  return out;
}

std::vector<std::string> hints(const CompilerDiagnostic& diag) {
  std::vector<std::string> out;
  for (const Hint& hint : diag.hints) out.push_back(hint.text.str());
  return out;
}

std::string first_error(const CompileResult& result) {
  return result.output.is_ok() ? "ok" : result.output.error()[0].message.str();
}

// The names of the scopes that the compiling thread opened, as a nested text: "compile(iter (1)(...))".
std::string scopes_of_compile(const std::vector<TimingEvent>& events) {
  uint64_t thread = 0;
  for (const TimingEvent& event : events) {
    if (event.kind == TimingEventKind::Start && std::string_view(event.name) == "compile") thread = event.thread;
  }
  std::string out;
  for (const TimingEvent& event : events) {
    if (event.thread != thread) continue;
    std::string_view name = event.name;
    if (name != "compile" && !name.starts_with("iter (") && name != "check stabilized" &&
        name != "analyze introspections")
      continue;
    out += event.kind == TimingEventKind::Start ? std::string(name) + "(" : ")";
  }
  return out;
}

std::vector<TimingEvent> timed(const std::function<void()>& body) {
  timing_events_take();
  set_timing_enabled(true);
  body();
  set_timing_enabled(false);
  return timing_events_take();
}

// Each iteration k sees the k - 1 pages of the one before and lays out one more.
constexpr std::string_view kGrow = "#context for i in range(pages-seen() + 1) [#pagebreak(weak: true) x]\n";

// --- The road

TEST(Compile, ThreeParagraphsMakeOnePageInOneIteration) {
  auto world = project("/compile/road.rnl", "= Heading\n\nFirst paragraph.\n\nSecond paragraph.\n");
  std::optional<CompileResult> compiled;
  std::vector<TimingEvent> events = timed([&] { compiled = compile(*world); });
  const CompileResult& result = *compiled;
  ASSERT_TRUE(result.output.is_ok()) << first_error(result);
  EXPECT_TRUE(result.warnings.empty());
  const PagedDocument& document = result.output.value();
  ASSERT_EQ(document.pages.size(), 1u);
  EXPECT_NEAR(document.pages[0].frame.width().to_pt(), 595.28, 0.01);
  EXPECT_NEAR(document.pages[0].frame.height().to_pt(), 841.89, 0.01);

  std::vector<TextRun> runs = runs_of(document);
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Heading");
  EXPECT_EQ(runs[0].family, "Libertinus Serif");
  EXPECT_EQ(runs[0].weight, 700);
  EXPECT_NEAR(runs[0].size, 15.4, 0.001);
  std::string body;
  for (size_t i = 1; i < runs.size(); i++) {
    EXPECT_EQ(runs[i].family, "Libertinus Serif");
    EXPECT_EQ(runs[i].weight, 400) << runs[i].text;
    EXPECT_NEAR(runs[i].size, 11.0, 0.001) << runs[i].text;
    EXPECT_GT(runs[i].y, runs[i - 1].y - 1e-6) << runs[i].text;
    body += runs[i].text;
  }
  EXPECT_NE(body.find("First"), std::string::npos);
  EXPECT_NE(body.find("Second"), std::string::npos);
  EXPECT_EQ(scopes_of_compile(events), "compile(iter (1)(check stabilized()))");
}

TEST(Compile, AHeadingOffsetShrinksTheHeading) {
  auto world = project("/compile/offset.rnl", "#set heading(offset: 1)\n= Heading\n\nText.\n");
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_ok()) << first_error(result);
  std::vector<TextRun> runs = runs_of(result.output.value());
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].text, "Heading");
  EXPECT_NEAR(runs[0].size, 13.2, 0.001);
}

// --- Iterations

TEST(Compile, OnlyTheStableIterationsWarningsRemain) {
  auto world = project("/compile/two.rnl", "#context pages-seen()\n");
  std::optional<CompileResult> compiled;
  std::vector<TimingEvent> events = timed([&] { compiled = compile(*world); });
  const CompileResult& result = *compiled;
  ASSERT_TRUE(result.output.is_ok()) << first_error(result);
  EXPECT_EQ(messages(result.warnings), std::vector<std::string>{"saw 1 pages"});
  EXPECT_EQ(scopes_of_compile(events), "compile(iter (1)(check stabilized())iter (2)(check stabilized()))");
}

// The first layout knows no counter, so its headings carry no numbers; the reference laid out
// against them reads nothing that the numbers change, and holds once the second layout has them.
TEST(Compile, AReferenceToANumberedHeadingSettlesInTwoIterations) {
  struct Case {
    const char* text;
    const char* numbers;  // of the labelled heading, for the bookmarks
  };
  const Case cases[] = {
      {"#set heading(numbering: \"1.\")\n= Intro <intro>\nSee @intro.\n", "1."},
      {"#set heading(numbering: \"1.\")\nSee @intro.\n= A\n= Intro <intro>\n", "2."},
  };
  for (const auto& [text, numbers] : cases) {
    // No compile before of the same file to lay iterations out ahead from.
    memo::evict(0);
    auto world = project("/compile/numbered.rnl", text);
    std::optional<CompileResult> compiled;
    std::vector<TimingEvent> events = timed([&] { compiled = compile(*world); });
    ASSERT_TRUE(compiled->output.is_ok()) << first_error(*compiled);
    EXPECT_EQ(scopes_of_compile(events), "compile(iter (1)(check stabilized())iter (2)(check stabilized()))") << text;
    std::string shown;
    for (const TextRun& run : runs_of(compiled->output.value())) shown += run.text;
    EXPECT_NE(shown.find("Section"), std::string::npos) << shown;
    const PagedIntrospector& introspector = *compiled->output.value().introspector;
    MessageResult<const Content*> intro = introspector.query_label(Label::from_name("intro"));
    ASSERT_TRUE(intro.is_ok());
    EXPECT_FALSE(unpack<HeadingElem>(*intro.value()).numbers.has_value()) << text;
    const Str* stored = introspector.heading_numbers(*intro.value()->header().location);
    ASSERT_NE(stored, nullptr) << text;
    EXPECT_EQ(stored->view(), numbers) << text;
  }
}

TEST(Compile, AnAnswerThatAlwaysMovesStopsAfterFiveIterationsWithoutRecordsSilently) {
  auto world = project("/compile/five.rnl", std::string(kGrow));
  std::optional<CompileResult> compiled;
  std::vector<TimingEvent> events = timed([&] { compiled = compile(*world); });
  const CompileResult& result = *compiled;
  ASSERT_TRUE(result.output.is_ok()) << first_error(result);
  // Iteration 5 saw the four pages of iteration 4 and laid out five.
  EXPECT_EQ(result.output.value().pages.size(), 5u);
  EXPECT_EQ(messages(result.warnings), std::vector<std::string>{"saw 4 pages"});
  std::string iterations;
  for (int i = 1; i <= 4; i++) iterations += "iter (" + std::to_string(i) + ")(check stabilized())";
  EXPECT_EQ(scopes_of_compile(events), "compile(" + iterations + "iter (5)(check stabilized()analyze introspections()))");
}

TEST(Compile, ARecordThatKeepsMovingIsReportedAfterTheSummary) {
  auto world = project("/compile/moving.rnl", std::string(kGrow) + "#context moving()\n");
  std::optional<CompileResult> compiled;
  std::vector<TimingEvent> events = timed([&] { compiled = compile(*world); });
  const CompileResult& result = *compiled;
  ASSERT_TRUE(result.output.is_ok()) << first_error(result);
  EXPECT_EQ(messages(result.warnings),
            (std::vector<std::string>{"saw 4 pages", "document did not converge within five attempts",
                                      "page count did not stabilize"}));
  ASSERT_EQ(result.warnings.size(), 3u);
  const CompilerDiagnostic& summary = result.warnings[1];
  EXPECT_TRUE(summary.span.is_detached());
  EXPECT_EQ(hints(summary), (std::vector<std::string>{"see 1 additional warning for more details",
                                                      "see " + std::string(kDocsAddress) + "/help/convergence for help"}));
  EXPECT_FALSE(result.warnings[2].span.is_detached());
  EXPECT_EQ(hints(result.warnings[2]),
            std::vector<std::string>{"the following page counts were observed:\n- run 1: 0\n- run 2: 1\n- run 3: 2\n"
                                     "- run 4: 3\n- run 5: 4\n- final: 5"});
  std::string iterations;
  for (int i = 1; i <= 4; i++) iterations += "iter (" + std::to_string(i) + ")(check stabilized())";
  EXPECT_EQ(scopes_of_compile(events),
            "compile(" + iterations + "iter (5)(check stabilized()analyze introspections()))");
}

// The iterations the call before made may be laid out again beside the first: a document that
// never converges still ends after five, with the warnings and pages of a compile that laid each
// out after the one before.
TEST(Compile, IterationsLaidOutAheadEndANonConvergingCompileAsBefore) {
  auto world = project("/compile/ahead-five.rnl", std::string(kGrow) + "#context moving()\n");
  ASSERT_TRUE(compile(*world).output.is_ok());
  world->add_source("/compile/ahead-five.rnl", std::string(kGrow) + "#context moving()\nMore.\n");
  const uint64_t before = cache_counts("iteration_ahead").first;
  CompileResult warm = compile(*world);
  const uint64_t laid_out_ahead = cache_counts("iteration_ahead").first - before;
  memo::evict(0);
  CompileResult cold = compile(*world);
  ASSERT_TRUE(warm.output.is_ok()) << first_error(warm);
  ASSERT_TRUE(cold.output.is_ok()) << first_error(cold);
  EXPECT_EQ(warm.output.value().pages.size(), 5u);
  EXPECT_EQ(warm.output.value().pages.size(), cold.output.value().pages.size());
  EXPECT_EQ(messages(warm.warnings), messages(cold.warnings));
  ASSERT_EQ(warm.warnings.size(), 3u);
  EXPECT_EQ(hints(warm.warnings[2]), hints(cold.warnings[2]));
  // Where the pool has threads to lay them out on, some were taken.
  if (parallel_slots() >= 2) {
    EXPECT_GE(laid_out_ahead, 1u);
  }
}

// A one-shot compile keeps only the last iteration's introspector; one that never converges lays
// the earlier ones out again for its warnings, which read as a compile's that kept them all.
TEST(Compile, AOneShotCompileThatNeverConvergesWarnsAsOneThatKeepsItsCaches) {
  auto world = project("/compile/once-five.rnl", std::string(kGrow) + "#context moving()\n");
  memo::evict(0);
  CompileResult kept = compile(*world);
  memo::evict(0);
  CompileResult once = compile(*world, CacheUse::OneShot);
  ASSERT_TRUE(kept.output.is_ok()) << first_error(kept);
  ASSERT_TRUE(once.output.is_ok()) << first_error(once);
  EXPECT_EQ(once.output.value().pages.size(), 5u);
  EXPECT_EQ(messages(once.warnings), messages(kept.warnings));
  ASSERT_EQ(once.warnings.size(), 3u);
  EXPECT_EQ(hints(once.warnings[1]), hints(kept.warnings[1]));
  EXPECT_EQ(hints(once.warnings[2]), hints(kept.warnings[2]));
}

TEST(Compile, TheSummaryCountsTheDistinctRecordWarnings) {
  struct Case {
    const char* path;
    const char* asks;
    const char* count;
  };
  const Case cases[] = {
      {"/compile/moving-two.rnl", "#context moving()\n#context moving()\n", "see 2 additional warnings for more details"},
      // One call asked twice: two records, one warning.
      {"/compile/moving-loop.rnl", "#for i in range(2) { context moving() }\n", "see 1 additional warning for more details"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto world = project(c.path, std::string(kGrow) + c.asks);
    CompileResult result = compile(*world);
    ASSERT_TRUE(result.output.is_ok()) << first_error(result);
    ASSERT_GE(result.warnings.size(), 2u);
    EXPECT_EQ(result.warnings[1].hints[0].text, c.count);
  }
}

TEST(Compile, ARecordThatSettlesLateIsNotReported) {
  // The record asks only whether there are pages: its answer moves once and then holds, while the
  // growing content keeps the loop going.
  auto world = project("/compile/settled.rnl", std::string(kGrow) + "#context if moving() > 0 [yes]\n");
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_ok()) << first_error(result);
  EXPECT_EQ(result.output.value().pages.size(), 5u);
}

// --- Failures

TEST(Compile, ALayoutErrorInIterationThreeKeepsTheWarningsOfThatIteration) {
  auto world = project("/compile/fail-three.rnl", std::string(kGrow) + "#pages-seen()\n#layout(size => fail-at(2))\n");
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_err());
  EXPECT_EQ(messages(result.output.error()), std::vector<std::string>{"failed at 2 pages"});
  // The evaluation's call saw no pages, the failed third layout two; what the first two layouts
  // warned went with their iterations.
  EXPECT_EQ(messages(result.warnings), (std::vector<std::string>{"saw 0 pages", "saw 2 pages"}));
}

TEST(Compile, DelayedErrorsCountOnlyFromTheFinalIteration) {
  struct Case {
    const char* path;
    const char* text;
    const char* outcome;
  };
  const Case cases[] = {
      {"/compile/delayed-final.rnl", "#context delay-error()\n", "delayed"},
      {"/compile/delayed-eval.rnl", "#delay-error()\nText\n", "delayed"},
      // Iteration 1 sees no pages and delays an error; iteration 2 sees one and is stable.
      {"/compile/delayed-repeated.rnl", "#context if pages-seen() == 0 { delay-error() }\n", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto world = project(c.path, c.text);
    EXPECT_EQ(first_error(compile(*world)), c.outcome);
  }
}

TEST(Compile, EvaluationErrorsEndTheCompileWithTheirWarnings) {
  auto world = project("/compile/eval-error.rnl", "#pages-seen()\n#(1 + \"a\")\n");
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_err());
  EXPECT_EQ(messages(result.warnings), std::vector<std::string>{"saw 0 pages"});
}

TEST(Compile, RepeatedErrorsAreReportedOnce) {
  const Span a = Span::from_raw(0x0001'0000'0000'0101);
  const Span b = Span::from_raw(0x0001'0000'0000'0102);
  auto error = [](Span span, const char* message, const char* hint) {
    return CompilerDiagnostic::error_at(span, SharedString(message)).and_hint_str(hint);
  };
  Diagnostics kept = deduplicate(Diagnostics{error(a, "boom", "first"), error(a, "boom", "second"),
                                             error(b, "boom", "elsewhere"), error(a, "boom", "third"),
                                             error(a, "bang", "other text")});
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(hints(kept[0]), std::vector<std::string>{"first"});
  EXPECT_EQ(hints(kept[1]), std::vector<std::string>{"elsewhere"});
  EXPECT_EQ(kept[2].message, "bang");
}

// --- Tracing

TEST(Trace, ReturnsTheValuesAtTheSpan) {
  struct Case {
    const char* path;
    const char* text;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"/trace/reached.rnl", "#let f() = 40 + 2\n#f() #f()\n", {"42", "42"}},
      {"/trace/unreached.rnl", "#let f() = 40 + 2\nText\n", {}},
      // Values of the iterations that were repeated go with them.
      {"/trace/layout.rnl", "#context (40 + 2 + pages-seen())\n", {"42"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto world = project(c.path, c.text);
    Source source = world->source(world->main()).release_value();
    std::optional<Span> span = span_of(source.root(), "40 + 2");
    ASSERT_TRUE(span);
    std::vector<std::string> values;
    for (const TracedValue& value : trace(*world, *span)) values.push_back(value.first.repr().str());
    EXPECT_EQ(values, c.values);
  }
}

}  // namespace

}  // namespace runel::compile_test
