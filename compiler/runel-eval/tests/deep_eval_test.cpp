// Deeply nested expressions on a thread whose stack is far smaller than the nesting needs:
// evaluation continues on stack segments of its own instead of overflowing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/utils/stack.h"

namespace runel {
namespace deep_eval_test {

struct Job {
  const test_support::SourceWorld* world;
  std::string answer;
};

void* evaluate(void* arg) {
  auto* job = static_cast<Job*>(arg);
  Sink sink;
  TraceTarget no_target;
  Route route = Route::root();
  SourceResult<Module> module = eval(job->world->world(), test_support::test_library(), no_target, sink, route, job->world->main());
  if (module.is_err()) {
    job->answer = "error: " + module.error()[0].message.str();
  } else if (const Binding* x = module.value().scope().get("x")) {
    job->answer = x->value().repr().str();
  } else {
    job->answer = "no x";
  }
  return nullptr;
}

// Evaluates `#let x = <expr>` on a thread with a small stack; the source is parsed beforehand on
// this thread, since the parser does not grow its stack.
std::string eval_on_small_stack(const std::string& expr) {
  test_support::SourceWorld world("deep.rnl", "#let x = " + expr);
  Job job{&world, ""};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, (size_t{64} << 10) * stack::kScale);
  pthread_t thread;
  if (pthread_create(&thread, &attr, evaluate, &job) != 0) return "no thread";
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return job.answer;
}

TEST(DeepEval, NestingBeyondTheThreadStackCompletes) {
  // Each just below the parser's nesting limit; a binary operation nests twice per level.
  struct Case {
    const char* open;
    const char* close;
    int depth;
    const char* expected;
  };
  const Case cases[] = {{"(", ")", 240, "1"}, {"{", "}", 240, "1"}, {"(1 + ", ")", 120, "121"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    std::string expr;
    for (int i = 0; i < c.depth; i++) expr += c.open;
    expr += "1";
    for (int i = 0; i < c.depth; i++) expr += c.close;
    EXPECT_EQ(eval_on_small_stack(expr), c.expected);
  }
}

}  // namespace deep_eval_test
}  // namespace runel

namespace runel {
namespace deep_eval_test {

TEST(DeepEval, ReleasingLongChainsOfSharedValuesCompletes) {
  // Each closure captures the one before it, each array holds the one before it: the last handle
  // going must free the chain without recursing once per link.
  EXPECT_EQ(eval_on_small_stack("{ let f = x => x; for i in range(70000) { f = (x) => f(x) }; type(f) }"),
            "function");
  EXPECT_EQ(eval_on_small_stack("{ let a = (); for i in range(70000) { a = (a,) }; a.len() }"), "1");
}

TEST(DeepEval, AShowRuleOnALongChainOfOrSelectorsCompletes) {
  // One nesting level per `.or` call; the show check, the rule's hash and the release all walk it.
  EXPECT_EQ(eval_on_small_stack("{ let s = selector(heading); for i in range(100000) { s = s.or(strong) }; "
                                "show s: it => it; s == s }"),
            "styled(child: raw(text: \"true\", block: false, lang: \"rnlc\"), ..)");
}

TEST(DeepEval, ALongChainOfMethodCallsCompletes) {
  std::string expr = "\"a\"";
  for (int i = 0; i < 100'000; i++) expr += ".trim()";
  test_support::SourceWorld world("chain.rnl", "#let x = " + expr);
  Sink sink;
  TraceTarget no_target;
  Route route = Route::root();
  SourceResult<Module> module = eval(world.world(), test_support::test_library(), no_target, sink, route, world.main());
  ASSERT_TRUE(module.is_ok()) << module.error()[0].message.str();
  EXPECT_EQ(module.value().scope().get("x")->value(), Value::str("a"));
}

}  // namespace deep_eval_test
}  // namespace runel
