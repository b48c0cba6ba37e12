// Plugins from the language: `plugin` and `plugin.transition`, the calls of plugin functions and
// where their errors point. The modules are the library's tests/plugins/*.wat.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/bytes.h"

namespace runel {
namespace plugin_eval_test {

using test_support::CodeRun;
using test_support::test_library;

// Runs WebAssembly plugins through the evaluator and compares results, error messages and error
// positions. This helper reads a compiled module from the directory that the RUNEL_PLUGIN_FIXTURES
// macro names. Its bytes reach the evaluated code either as the variable `wasm` or as a file in a
// MemoryWorld. A file that cannot be read gives empty bytes and a recorded test failure, and the
// test then carries on with those empty bytes.
Bytes fixture(const std::string& name) {
  std::ifstream in(std::string(RUNEL_PLUGIN_FIXTURES) + "/" + name + ".wasm", std::ios::binary);
  // The parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(data.empty()) << name;
  return Bytes::from_vec(std::move(data));
}

// A run with the protocol plugin's bytes bound as `wasm`.
std::string run(const std::string& code) {
  // The local `run` hides the function of the same name from here on. `wasm` is bound before
  // repr() is asked for the result, because the snippets refer to it.
  CodeRun run("/plugin_eval_test.rnl", code);
  run.define("wasm", Value(fixture("protocol")));
  return run.repr();
}

TEST(PluginEval, CallsAndTheirErrors) {
  struct Case {
    const char* code;
    const char* expected;
  };
  // `bump` changes state inside the plugin. A transition answers a new plugin with the change
  // applied, so q peeks 1 while p still peeks 0. Two transitions made from equal functions and
  // arguments compare equal.
  const Case cases[] = {
      {"str(plugin(wasm).echo(bytes(\"hi\")))", "\"hi\""},
      {"plugin(wasm).nothing()", "bytes(0)"},
      {"plugin(wasm).echo(bytes(\"hi\"), x: 1)", "error: unexpected argument: x"},
      {"plugin(wasm).echo(\"hi\")", "error: expected bytes, found string"},
      {"plugin(wasm).concat(bytes(\"a\"))", "error: plugin function takes 2 arguments, but 1 was given"},
      {"plugin(wasm).fail(bytes(\"no\"))", "error: plugin errored with: no"},
      {"plugin(bytes(\"junk\"))", "error: failed to load WebAssembly module (0000004: error: bad magic value)"},
      {"plugin(\"protocol.wasm\")", "error: cannot access file system from here"},
      {"plugin.transition(x => x)", "error: expected plugin function"},
      {"plugin.transition(1)", "error: expected function, found integer"},
      {"plugin.transition(plugin(wasm).trap)", "error: plugin panicked: unreachable executed"},
      {"let p = plugin(wasm); let q = plugin.transition(p.bump); (str(p.peek()), str(q.peek()))",
       "(\"\\u{0}\", \"\\u{1}\")"},
      {"let p = plugin(wasm); plugin.transition(p.concat, bytes(\"a\"), bytes(\"b\")) == "
       "plugin.transition(p.concat, bytes(\"a\"), bytes(\"b\"))",
       "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

TEST(PluginEval, ErrorsPointAtTheSourceOrTheArguments) {
  CodeRun load("/plugin_eval_spans.rnl", "plugin(bytes(\"junk\"))");
  SourceResult<Value> loaded = load.eval();
  ASSERT_TRUE(loaded.is_err());
  // Bytes that do not load are blamed on the argument. A trap during a call, tested next, is
  // blamed on the whole call expression.
  EXPECT_EQ(load.text_at(loaded.error()[0]), "bytes(\"junk\")");

  CodeRun call("/plugin_eval_spans.rnl", "plugin(wasm).trap()");
  call.define("wasm", Value(fixture("protocol")));
  SourceResult<Value> called = call.eval();
  ASSERT_TRUE(called.is_err());
  EXPECT_EQ(call.text_at(called.error()[0]), "plugin(wasm).trap()");
}

// The same bytes from a file and as bytes are one plugin whose calls share one cache entry: the
// second bump is served from the first one's entry, so it does not bump again.
TEST(PluginEval, PathAndBytesShareOnePlugin) {
  Bytes wasm = fixture("protocol");
  std::string array;
  // Spells the module as decimal numbers, so the bytes 0 and 97 become "0, 97". The comma placed
  // after the list in the source below would keep even a single number an array.
  for (uint8_t byte : wasm.deref()) array += (array.empty() ? "" : ", ") + std::to_string(byte);
  MemoryWorld world(test_library(), "/plugin_eval_share.rnl",
                    "#let a = plugin(\"protocol.wasm\")\n"
                    "#let b = plugin(bytes((" + array + ",)))\n"
                    "#let same = a == b\n"
                    "#let bumps = (str(a.bump()), str(b.bump()))\n");
  // The main file lies at the project root, so the relative path "protocol.wasm" in its code
  // resolves to this one. The file has to be there before eval runs.
  world.add_bytes("/protocol.wasm", wasm);
  Source main = world.source(world.main()).release_value();
  Sink sink;
  Route route = Route::root();
  TraceTarget no_target;
  SourceResult<Module> module = eval(world, test_library(), no_target, sink, route, main);
  ASSERT_TRUE(module.is_ok()) << module.error()[0].message.str();
  EXPECT_EQ(module.value().scope().get("same")->value().repr().str(), "true");
  EXPECT_EQ(module.value().scope().get("bumps")->value().repr().str(), "(\"\\u{1}\", \"\\u{1}\")");
}

}  // namespace plugin_eval_test
}  // namespace runel
