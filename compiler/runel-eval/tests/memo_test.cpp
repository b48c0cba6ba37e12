// The memoised entries over in-memory projects: what a cached run reuses, what makes it run again,
// the sink effects a hit replays, and the recorded calls of the world and the introspector.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/tracked_world.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/native.h"
#include "runel/library/introspection/tracked_introspector.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/enabled.h"
#include "runel/memo/recorder.h"
#include "runel/test_support/worlds.h"

namespace runel {
namespace memo_test {

using test_support::test_library;

struct Counts {
  uint64_t hits;
  uint64_t misses;
};

Counts eval_counts() { return {entry_caches().eval.hits(), entry_caches().eval.misses()}; }

// A project whose main file is `main`, evaluated afresh on each `run`.
class Project {
 public:
  Project(std::string_view main, std::string text) : m_world(test_library(), main, std::move(text)) {}

  MemoryWorld& world() { return m_world; }

  SourceResult<Module> run(Sink& sink) {
    Source main = m_world.source(m_world.main()).release_value();
    Route route = Route::root();
    TraceTarget no_target;
    return eval(m_world, test_library(), no_target, sink, route, main);
  }
  // "name=repr" of the main module's bindings, or the first error's message.
  std::string outcome() {
    Sink sink;
    SourceResult<Module> module = run(sink);
    if (module.is_err()) return "error: " + module.error()[0].message.str();
    std::string out;
    for (const auto& [name, binding] : module.value().scope()) {
      out += (out.empty() ? "" : " ") + name.str() + "=" + binding.value().repr().str();
    }
    return out;
  }

 private:
  MemoryWorld m_world;
};

TEST(MemoEntries, ASecondEvalRunsOnceAndStillWarns) {
  Project project("/memo-warn.rnl", "Some ** text #let x = 1");
  Counts before = eval_counts();
  for (int round = 0; round < 2; round++) {
    Sink sink;
    ASSERT_TRUE(project.run(sink).is_ok());
    ASSERT_EQ(sink.warnings().size(), 1u) << "round " << round;
    EXPECT_EQ(sink.warnings()[0].message.str(), "no text within stars");
  }
  EXPECT_EQ(eval_counts().misses - before.misses, 1u);
  EXPECT_EQ(eval_counts().hits - before.hits, 1u);
}

TEST(MemoEntries, AMissingFileIsReadAgainOnceItExists) {
  Project project("/memo-late-main.rnl", "#import \"memo-late.rnl\": v");
  EXPECT_EQ(project.outcome().rfind("error: ", 0), 0u);
  project.world().add_source("/memo-late.rnl", "#let v = 5");
  EXPECT_EQ(project.outcome(), "v=5");
}

TEST(MemoEntries, AnIdenticalReplacementKeepsTheModuleAndAChangedOneMisses) {
  Project project("/memo-replace-main.rnl", "#import \"memo-replace.rnl\": v");
  project.world().add_source("/memo-replace.rnl", "#let v = 1");
  EXPECT_EQ(project.outcome(), "v=1");
  Counts before = eval_counts();
  project.world().add_source("/memo-replace.rnl", "#let v = 1");
  EXPECT_EQ(project.outcome(), "v=1");
  EXPECT_EQ(eval_counts().misses, before.misses);
  project.world().add_source("/memo-replace.rnl", "#let v = 2");
  EXPECT_EQ(project.outcome(), "v=2");
  EXPECT_EQ(eval_counts().misses - before.misses, 2u);  // the main file and the changed one
}

TEST(MemoEntries, EditingTheImporterReusesTheImportsUntilTheirOwnImportChanges) {
  Project project("/memo-a.rnl", "#import \"memo-b.rnl\": b");
  project.world().add_source("/memo-b.rnl", "#import \"memo-c.rnl\": c\n#let b = c + 1");
  project.world().add_source("/memo-c.rnl", "#let c = 1");
  EXPECT_EQ(project.outcome(), "b=2");

  project.world().add_source("/memo-a.rnl", "#import \"memo-b.rnl\": b\n#let a = b");
  Counts before = eval_counts();
  EXPECT_EQ(project.outcome(), "b=2 a=2");
  EXPECT_EQ(eval_counts().misses - before.misses, 1u);  // only a; b hits
  EXPECT_EQ(eval_counts().hits - before.hits, 1u);

  // a's entry depends on c through b's run, so it misses too.
  project.world().add_source("/memo-c.rnl", "#let c = 10");
  before = eval_counts();
  EXPECT_EQ(project.outcome(), "b=11 a=11");
  EXPECT_EQ(eval_counts().misses - before.misses, 3u);
}

TEST(MemoEntries, ACachedClosureCallMeetsTheCallDepthWhereItIsRepeated) {
  // `g` is cached at the top, where its call of `h` is well within the limit; repeated near the
  // limit, the recorded depth check answers otherwise and the call fails as an uncached one does.
  std::string text =
      "#let h() = 1\n#let g() = h()\n#let top = g()\n"
      "#let f(n) = if n == 0 { g() } else { f(n - 1) }\n";
  for (int depth : {76, 77, 78, 79}) {
    std::string document = text + "#let deep = f(" + std::to_string(depth) + ")";
    Project project("/memo-depth-" + std::to_string(depth) + ".rnl", document);
    std::string memoised = project.outcome();
    memo::set_enabled(false);
    std::string plain = project.outcome();
    memo::set_enabled(true);
    EXPECT_EQ(memoised, plain) << "f(" << depth << ")";
    if (depth == 79) {
      EXPECT_EQ(memoised, "error: maximum function call depth exceeded");
    }
  }
}

TEST(MemoEntries, ManyDistinctAndRepeatedClosureCallsStayCorrect) {
  Project project("/memo-many.rnl",
                  "#let sq(x) = x * x\n#let total = 0\n"
                  "#for i in range(100000) { total += sq(i) }\n"
                  "#let again = 0\n#for i in range(1000) { again += sq(7) }");
  EXPECT_EQ(project.outcome(), "sq=sq total=333328333350000 again=49000");
}

TEST(MemoEntries, StringEvaluationsAreKeyedByTextModeAndScope) {
  Project project("/memo-strings.rnl",
                  "#let a = eval(\"x\", scope: (x: 1))\n#let b = eval(\"x\", scope: (x: 2))\n"
                  "#let d = eval(\"x\", mode: \"markup\", scope: (x: 1))\n"
                  "#let c = 0\n#for i in range(3) { c += eval(\"x\", scope: (x: 1)) }");
  uint64_t hits = entry_caches().eval_string.hits();
  // The string's span is part of the key: only the loop's repeats hit.
  EXPECT_EQ(project.outcome(), "a=1 b=2 d=[x] c=3");
  EXPECT_EQ(entry_caches().eval_string.hits(), hits + 2);
}

// A native function that asks the page count of the engine's introspector.
SourceResult<Value> count_pages_entry(Engine& engine, Context&, Args&) {
  std::optional<NonZero<uint64_t>> pages = introspector_of(engine).pages();
  return Value(static_cast<int64_t>(pages ? pages->get() : 0));
}
std::vector<NativeParamInfo> no_params() { return {}; }
CastInfo int_returns() { return CastInfo::any(); }
const NativeFuncData kCountPages{
    .function = count_pages_entry,
    .name = "count-pages",
    .title = "Count Pages",
    .docs = {},
    .keywords = {},
    .file = "test",
    .ident = "count_pages",
    .params = Lazy<std::vector<NativeParamInfo>>(no_params),
    .returns = Lazy<CastInfo>(int_returns),
};

class ThreePages final : public EmptyIntrospector {
 public:
  std::optional<NonZero<uint64_t>> pages() const override { return NonZero<uint64_t>::make(3); }
};

TEST(MemoEntries, AClosureHitInAnIterationRecordsIntoThatIteration) {
  Project project("/memo-iteration.rnl", "#let f(q) = q() + 1");
  Sink sink;
  SourceResult<Module> module = project.run(sink);
  ASSERT_TRUE(module.is_ok());
  const Func& f = module.value().scope().get("f")->value().as<Func>();

  ThreePages document;
  auto call_in = [&](IntrospectorRecorder& iteration) {
    TrackedIntrospector introspector(document, &iteration);
    Sink call_sink;
    Route route = Route::root();
    TraceTarget target;
    Engine engine{call_sink, route, test_support::eval_only_routines(), &project.world(), &introspector,
                  &target, &test_library()};
    Context context;
    Args args(f.span(), SharedVec<Arg>{Arg{std::nullopt, Spanned<Value>(Value(Func::native(kCountPages)), f.span()),
                                          f.span()}});
    SourceResult<Value> out = f.call_impl(engine, context, std::move(args));
    return out.is_ok() ? out.value().repr().str() : out.error()[0].message.str();
  };
  IntrospectorRecorder first;
  EXPECT_EQ(call_in(first), "4");
  uint64_t hits = entry_caches().eval_closure.hits();
  IntrospectorRecorder second;
  EXPECT_EQ(call_in(second), "4");
  EXPECT_EQ(entry_caches().eval_closure.hits(), hits + 1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second.snapshot()[0].call.op(), IntrospectorOp::Pages);
  EXPECT_TRUE(validate_introspector_calls(second, document));
  EXPECT_FALSE(validate_introspector_calls(second, EmptyIntrospector::shared()));
}

TEST(MemoIntrospector, OneQueryFromEightThreadsIsOneRecord) {
  IntrospectorRecorder iteration;
  TrackedIntrospector introspector(EmptyIntrospector::shared(), &iteration);
  Selector selector = Selector::label(Label::from_name("memo-label"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; i++) (void)introspector.query(selector);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(iteration.size(), 1u);
  EXPECT_EQ(iteration.snapshot()[0].call.kind(), 0u);
  EXPECT_TRUE(validate_introspector_calls(iteration, EmptyIntrospector::shared()));
}

// Answers each page by its location's number, and counts how often it is asked.
class CountedPages final : public EmptyIntrospector {
 public:
  explicit CountedPages(uint64_t shift) : m_shift(shift) {}
  std::optional<NonZero<uint64_t>> page(Location location) const override {
    m_asked.fetch_add(1, std::memory_order_relaxed);
    const uint64_t at = static_cast<uint64_t>(location.raw());
    return NonZero<uint64_t>::make(at == 2 ? at + m_shift : at);
  }
  uint64_t asked() const { return m_asked.load(std::memory_order_relaxed); }

 private:
  uint64_t m_shift;
  mutable std::atomic<uint64_t> m_asked{0};
};

TEST(MemoIntrospector, AnIntrospectorHashesEachAnswerOnce) {
  CountedPages document(0);
  IntrospectorRecorder iteration;
  TrackedIntrospector tracked(document, &iteration);
  for (uint64_t at : {1, 2, 1}) (void)tracked.page(Location(u128(at)));
  ASSERT_EQ(iteration.size(), 2u);
  // Each call once for the caller; the hashed answers once per distinct call.
  EXPECT_EQ(document.asked(), 5u);

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; i++) EXPECT_TRUE(validate_introspector_calls(iteration, document));
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(document.asked(), 5u);

  // Another introspector keeps answers of its own: the same calls are asked of it anew, and the
  // page that moved is seen.
  CountedPages moved(1);
  EXPECT_FALSE(validate_introspector_calls(iteration, moved));
  EXPECT_FALSE(validate_introspector_calls(iteration, moved));
  EXPECT_EQ(moved.asked(), 2u);
  CountedPages same(0);
  EXPECT_TRUE(validate_introspector_calls(iteration, same));
}

// Being within a depth implies being within every deeper one: a tracked segment records a depth
// only when no lesser depth it recorded as within covers it, and its records answer as the
// caller's route does.
TEST(MemoRoute, ADepthPastOneRecordedAsWithinIsNotRecordedAgain) {
  Route root = Route::root();
  Route caller = Route::extend(root);
  for (int i = 0; i < 9; i++) caller.increase();
  RouteRecorder recorder;
  Route tracked = Route::tracked(caller, &recorder);
  struct Ask {
    size_t depth;
    bool within;
  };
  // The caller is ten levels deep.
  for (Ask ask : {Ask{72, true}, Ask{64, true}, Ask{80, true}, Ask{64, true}, Ask{5, false}, Ask{9, false},
                  Ask{10, true}, Ask{30, true}}) {
    EXPECT_EQ(tracked.within(ask.depth), ask.within) << ask.depth;
  }
  std::vector<memo::Record<RouteCall>> records = recorder.snapshot();
  std::vector<uint64_t> depths;
  for (const auto& record : records) {
    depths.push_back(record.call.argument);
    EXPECT_EQ(RouteTrack::replay(caller, record.call), record.answer) << record.call.argument;
  }
  EXPECT_EQ(depths, (std::vector<uint64_t>{72, 64, 5, 9, 10}));
}

TEST(MemoWorld, RecordedCallsAnswerAgainAsTheWorldNowDoes) {
  MemoryWorld world(test_library(), "/memo-world.rnl", "");
  WorldRecorder recorder;
  TrackedWorld tracked(world, &recorder);
  FileId late = MemoryWorld::project_file("/memo-world-late.rnl");
  (void)tracked.source(late);
  (void)tracked.font(0);
  (void)tracked.today(std::nullopt);
  (void)tracked.today(TodayOffset{Duration::from_nanos(static_cast<__int128>(3600) * 1000000000)});
  std::vector<memo::Record<WorldCall>> records = recorder.snapshot();
  ASSERT_EQ(records.size(), 4u);
  // With and without an offset are two calls, though they answer the same date.
  EXPECT_NE(records[2].call_hash, records[3].call_hash);
  EXPECT_EQ(records[2].answer, records[3].answer);
  for (const auto& record : records) EXPECT_EQ(validate_world_call(world, record.call), record.answer);

  world.add_source("/memo-world-late.rnl", "now here");
  world.add_builtin_fonts();
  EXPECT_NE(validate_world_call(world, records[0].call), records[0].answer);
  EXPECT_NE(validate_world_call(world, records[1].call), records[1].answer);
  EXPECT_EQ(validate_world_call(world, records[2].call), records[2].answer);
}

// A font's answer is its data's hash with the face index folded in: each face of the world answers
// apart from the others and from a missing face, and alike when asked again.
TEST(MemoWorld, EveryFontAnswersApart) {
  MemoryWorld world(test_library(), "/memo-fonts.rnl", "");
  world.add_builtin_fonts();
  std::vector<u128> answers;
  size_t faces = 0;
  while (faces < 256 && world.font(faces)) faces++;
  ASSERT_GE(faces, 2u);
  for (size_t i = 0; i <= faces; i++) {
    u128 answer = validate_world_call(world, WorldCall::font(i));
    EXPECT_EQ(validate_world_call(world, WorldCall::font(i)), answer);
    for (u128 earlier : answers) EXPECT_NE(answer, earlier) << "face " << i;
    answers.push_back(answer);
  }
}

}  // namespace memo_test
}  // namespace runel
