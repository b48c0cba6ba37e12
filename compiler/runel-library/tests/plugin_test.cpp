// WebAssembly plugins below the language: loading and its failures, the call protocol, the pool,
// transitions and the bounds on untrusted modules. The modules are tests/plugins/*.wat.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "runel/library/foundations/func.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/plugin.h"
#include "runel/library/gen/foundations/plugin.gen.h"

namespace runel {
namespace plugin_test {

// Reads a compiled fixture whole. A file that is missing gives no bytes, and the check reports
// that under the fixture's name before a load error can obscure the cause.
Bytes fixture(const std::string& name) {
  // Binary mode prevents the translation of line endings on platforms that do it, which would
  // corrupt the module.
  std::ifstream in(std::string(RUNEL_PLUGIN_FIXTURES) + "/" + name + ".wasm", std::ios::binary);
  // The extra parentheses around the first iterator are needed. Without them the line would
  // declare a function named data instead of a vector.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(data.empty()) << name;
  return Bytes::from_vec(std::move(data));
}

// The fixture as if read from the file /<name>.wasm, under the default budget or the one given.
Plugin load(const std::string& name, std::optional<uint64_t> budget = std::nullopt) {
  // The file name is part of the plugin's messages: a call that runs out of budget is reported as
  // belonging to plugin /protocol.wasm, for example.
  SharedString file = "/" + name + ".wasm";
  MessageResult<Plugin> plugin = budget ? Plugin::new_(fixture(name), file, *budget) : Plugin::new_(fixture(name), file);
  EXPECT_TRUE(plugin.is_ok()) << name << ": " << (plugin.is_err() ? plugin.error().str() : "");
  return plugin.release_value();
}

std::string load_error(Bytes bytes, uint64_t budget) {
  // No file is passed here, so messages speak of a plugin given as bytes. The budget also covers
  // the start function, which runs during loading.
  MessageResult<Plugin> plugin = Plugin::new_(std::move(bytes), {}, budget);
  return plugin.is_err() ? plugin.error().str() : "loaded";
}

// The bytes as text, or "error: " and the message.
std::string outcome(const MessageResult<Bytes>& result) {
  if (result.is_err()) return "error: " + result.error().str();
  return std::string(result.value().as_chars());
}

std::vector<Bytes> args(std::initializer_list<const char*> texts) {
  std::vector<Bytes> out;
  for (const char* text : texts) out.push_back(Bytes::from_string(text));
  return out;
}

std::vector<std::string> names_of(const Module& module) {
  std::vector<std::string> names;
  for (const auto& [name, binding] : module.scope()) names.push_back(name.str());
  return names;
}

// Writes an unsigned number in groups of seven bits, lowest first, with the top bit set on each
// byte that has a successor. The value is shifted before the test, so the last byte stays
// unmarked: 300 becomes 0xac 0x02. The loop runs at least once, so 0 still yields one byte.
void leb128(std::vector<uint8_t>& out, uint64_t value) {
  do {
    uint8_t byte = value & 0x7f;
    value >>= 7;
    out.push_back(byte | (value ? 0x80 : 0));
  } while (value);
}

// A module of one function of type () -> () whose body (local declarations, code and its final
// end) is `body`, and an exported memory; for shapes that wat cannot say briefly.
Bytes one_function(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // magic, version
                              0x01, 0x04, 0x01, 0x60, 0x00, 0x00,              // type: () -> ()
                              0x03, 0x02, 0x01, 0x00,                          // one function
                              0x05, 0x03, 0x01, 0x00, 0x01,                    // memory of one page
                              0x07, 0x0a, 0x01, 0x06, 'm', 'e', 'm', 'o', 'r', 'y', 0x02, 0x00};
  // The lengths nest. The size of the body goes in front of the body, and the size of the section
  // then counts that prefix as well, so this buffer must be complete before its length is written
  // to the module. A body of 8 bytes makes a section of 10.
  std::vector<uint8_t> code = {0x01};
  leb128(code, body.size());
  code.insert(code.end(), body.begin(), body.end());
  out.push_back(0x0a);
  leb128(out, code.size());
  out.insert(out.end(), code.begin(), code.end());
  return Bytes::from_vec(std::move(out));
}

// 0xFFFFFFF0 locals of type i32.
Bytes many_locals() { return one_function({0x01, 0xf0, 0xff, 0xff, 0xff, 0x0f, 0x7f, 0x0b}); }

// Blocks nested `depth` deep.
Bytes nested_blocks(size_t depth) {
  std::vector<uint8_t> body = {0x00};
  for (size_t i = 0; i < depth; i++) body.insert(body.end(), {0x02, 0x40});
  // One closing byte is needed for each block and one more for the function itself. A depth of 2
  // therefore ends in three of them, and with one fewer the module would be malformed.
  body.insert(body.end(), depth + 1, 0x0b);
  return one_function(body);
}

TEST(PluginLoad, FailuresSayWhy) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string expected;
  };
  // The limits on memory, tables, locals and nesting are applied while loading, before anything
  // can be called. The nesting limit is inclusive: 10,000 blocks load and 100,000 do not. The
  // memory limit of 4096 pages of 64 KiB comes to 256 MiB.
  const Case cases[] = {
      {"junk", Bytes::from_string("junk"), "failed to load WebAssembly module (0000004: error: bad magic value)"},
      {"a global named memory", fixture("global_memory"), "plugin does not export its memory"},
      {"a system-interface import", fixture("wasi"), "invalid import \"wasi_snapshot_preview1.fd_write\""},
      {"a host import of another signature", fixture("wrong_signature"), "import signature mismatch"},
      {"a trapping start function", fixture("start_trap"), "unreachable executed"},
      {"an endless start function", fixture("start_spin"),
       "the start function of a plugin given as bytes exceeded the limit of 10000 instructions"},
      {"4 GiB of memory", fixture("huge_memory"),
       "failed to load WebAssembly module (memory of 65536 pages exceeds the limit of 4096 pages)"},
      {"a table of two million entries", fixture("huge_table"),
       "failed to load WebAssembly module (table of 2000000 entries exceeds the limit of 1048576 entries)"},
      {"0xFFFFFFF0 locals", many_locals(),
       "failed to load WebAssembly module (function 0 has 4294967280 locals, more than the limit of 50000)"},
      {"blocks nested 100,000 deep", nested_blocks(100000),
       "failed to load WebAssembly module (blocks nest deeper than the limit of 10000)"},
      {"blocks nested 10,000 deep", nested_blocks(10000), "loaded"},
  };
  for (const Case& c : cases) EXPECT_EQ(load_error(c.bytes, 10000), c.expected) << c.what;
}

TEST(PluginLoad, BindsFunctionExportsInNameOrder) {
  EXPECT_EQ(names_of(load("order").module()), (std::vector<std::string>{"a", "b", "c"}));
  // A module without function exports is still a valid plugin and simply binds no names.
  EXPECT_TRUE(names_of(load("empty").module()).empty());
}

// The two equal plugins are loaded separately, so equality must come from what was loaded and not
// from a shared handle. The hash of a plugin function depends on its name as well as on its
// plugin.
TEST(PluginLoad, EqualBytesGiveEqualPlugins) {
  Plugin a = load("protocol"), b = load("protocol"), other = load("order");
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == other);
  EXPECT_EQ((PluginFunc{a, "echo"}.hash128()), (PluginFunc{b, "echo"}.hash128()));
  EXPECT_NE((PluginFunc{a, "echo"}.hash128()), (PluginFunc{a, "peek"}.hash128()));
}

TEST(PluginCall, FollowsTheProtocol) {
  // One plugin serves the whole table, so a trap or a spent budget must not affect the cases that
  // follow. The case after the endless loop reaches the call stack limit instead of the
  // instruction limit, which shows that each call starts with its own budget.
  Plugin plugin = load("protocol", 100000);
  struct Case {
    const char* name;
    std::vector<Bytes> args;
    std::string expected;
  };
  // The three zero bytes are built with a count because a literal beginning with a zero byte would
  // convert to an empty string. In the failed write, 5 bytes at 0xfffe would end at 0x10003, past
  // the 0x10000 bytes of a single page.
  const Case cases[] = {
      {"echo", args({"hi"}), "hi"},
      {"concat", args({"ab", "cd"}), "abcd"},
      {"nothing", {}, ""},
      {"send_twice", {}, "second"},
      {"write_twice", args({"xyz"}), std::string(3, '\0')},
      {"send_at_end", {}, ""},
      {"fail", args({"bad input"}), "error: plugin errored with: bad input"},
      {"fail_silently", {}, "error: plugin errored with: "},
      {"invalid_message", {}, "error: plugin errored, but did not return a valid error message"},
      {"code_2", {}, "error: plugin did not respect the protocol"},
      {"code_minus_1", {}, "error: plugin did not respect the protocol"},
      {"float_param", args({"a", "b"}), "error: plugin function `float_param` has a parameter that is not a 32-bit integer"},
      {"no_result", args({"a"}), "error: plugin function `no_result` does not return exactly one 32-bit integer"},
      {"two_results", {}, "error: plugin function `two_results` does not return exactly one 32-bit integer"},
      {"concat", args({"a"}), "error: plugin function takes 2 arguments, but 1 was given"},
      {"echo", {}, "error: plugin function takes 1 argument, but 0 were given"},
      {"nothing", args({"a"}), "error: plugin function takes 0 arguments, but 1 was given"},
      {"trap", {}, "error: plugin panicked: unreachable executed"},
      {"read_out_of_bounds", {}, "error: plugin tried to read out of bounds: pointer 0x10fff is out of bounds for read of length 64"},
      {"read_everything", {}, "error: plugin tried to read out of bounds: pointer 0x10 is out of bounds for read of length 4294967295"},
      {"write_out_of_bounds", args({"12345"}), "error: plugin tried to write out of bounds: pointer 0xfffe is out of bounds for write of length 5"},
      {"spin", {}, "error: plugin panicked: function `spin` of plugin /protocol.wasm exceeded the limit of 100000 instructions"},
      {"recurse", {}, "error: plugin panicked: call stack exhausted"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(plugin.call(c.name, c.args)), c.expected) << c.name;
}

// Two arguments of four little-endian bytes each: how often, and how long.
std::vector<Bytes> times_length(uint32_t times, uint32_t length) {
  std::vector<Bytes> out;
  for (uint32_t n : {times, length}) {
    // The bytes are put together by hand because small numbers contain zeros: 100 becomes 0x64, 0,
    // 0, 0, which a C string would cut short after the first byte.
    std::vector<uint8_t> bytes = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    out.push_back(Bytes::from_vec(std::move(bytes)));
  }
  return out;
}

// Each turn of the fixture's loop costs about 130 units before its bulk operation, which adds one
// per 64 bytes (per 8 table entries), charged before it runs.
TEST(PluginCall, BulkOperationsAreChargedByLengthBeforeTheyRun) {
  struct Case {
    const char* name;
    uint32_t times, length;
    uint64_t budget;
    std::string expected;  // "" for success, "budget", or the trap's text
  };
  const uint32_t k64 = 65536, k32 = 32768, m256 = 256u << 20;
  // A fill of 64 KiB costs 65536 / 64 = 1024 units plus about 130 for the turn. A hundred turns
  // need about 115,400 and fit into 150,000, while two hundred need about 230,800 and do not. At
  // 32 KiB, two hundred turns need about 128,400 and fit. One fill of 256 MiB costs 4,194,304
  // units, between the budgets of 4 and 5 million, and a table operation of that length costs
  // 33,554,432.
  const Case cases[] = {
      {"fill", 100, k64, 150000, ""},
      {"fill", 200, k64, 150000, "budget"},
      {"fill", 200, k32, 150000, ""},
      {"copy", 200, k64, 150000, "budget"},
      {"copy", 200, k32, 150000, ""},
      {"init", 100, 16, 150000, ""},
      {"table_fill", 100, 16, 150000, ""},
      {"table_copy", 100, 16, 150000, ""},
      {"table_init", 100, 16, 150000, ""},
      // 256 MiB in a memory of one page: refused for want of units, not by the bounds.
      {"fill", 40, m256, 4000000, "budget"},
      {"copy", 40, m256, 4000000, "budget"},
      {"init", 40, m256, 4000000, "budget"},
      {"table_fill", 40, m256, 30000000, "budget"},
      {"table_copy", 40, m256, 30000000, "budget"},
      {"table_init", 40, m256, 30000000, "budget"},
      // Enough units for one fill of 256 MiB: it runs, and traps on the bounds.
      {"fill", 40, m256, 5000000, "out of bounds memory access: memory.fill out of bounds"},
  };
  for (const Case& c : cases) {
    std::string expected = c.expected;
    // The short word stands for the full message, which contains the function and the budget of
    // the case. Any other text that is not empty is a trap and gets only the prefix.
    if (expected == "budget") {
      expected = fmt::format("error: plugin panicked: function `{}` of plugin /bulk.wasm exceeded the limit of {} instructions",
                             c.name, c.budget);
    } else if (!expected.empty()) {
      expected = "error: plugin panicked: " + expected;
    }
    // The budget is fixed when a plugin is loaded, so each case loads its own.
    EXPECT_EQ(outcome(load("bulk", c.budget).call(c.name, times_length(c.times, c.length))), expected)
        << c.name << " " << c.times << " x " << c.length;
  }
}

// In WebAssembly a refused growth returns -1 to the module and does not trap. Both calls must
// therefore finish normally with empty output, where a trap would appear as an error text.
TEST(PluginCall, GrowingPastTheLoweredMaximaAnswersMinusOne) {
  Plugin plugin = load("bounded");
  EXPECT_EQ(outcome(plugin.call("grow_table", {})), "");
  EXPECT_EQ(outcome(plugin.call("grow_memory", {})), "");
}

TEST(PluginCall, ThreadsRunOnTheirOwnInstances) {
  Plugin plugin = load("protocol");
  std::string big(1024, 'x');
  std::vector<std::thread> threads;
  // Each thread adds only to its own element and the totals are read after the joins, so the
  // counters need no lock.
  std::vector<int> right(8, 0);
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      // Every thread sends a different text of 1025 bytes. If two calls shared a memory, one could
      // return the other's digit or a mixture, and its count would fall short of 50.
      std::string text = big + std::to_string(t);
      for (int i = 0; i < 50; i++) right[t] += outcome(plugin.call("echo", args({text.c_str()}))) == text;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; t++) EXPECT_EQ(right[t], 50) << t;
}

// Eight calls at once need eight instances; the pool keeps four of them when they come back.
TEST(PluginCall, PoolKeepsFewIdleInstances) {
  Plugin plugin = load("spin_count");
  std::latch start(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&] {
      // The latch holds the threads until all eight have arrived. Without it the first could
      // finish before the last starts, and fewer instances might be enough.
      start.arrive_and_wait();
      for (int i = 0; i < 2; i++) EXPECT_EQ(outcome(plugin.call("count", args({"twenty bytes of turns"}))), "");
    });
  }
  for (std::thread& thread : threads) thread.join();
  // How many instances come back to the pool depends on how far the calls overlap, so only the
  // bounds are checked. The count is taken after the joins, when no call still holds an instance.
  EXPECT_GE(plugin.idle_instances(), 1u);
  EXPECT_LE(plugin.idle_instances(), 4u);
}

// A transition runs a function and returns a new plugin that starts from the memory it left
// behind. The parent still reads 0 after the child has gone to 1, and again after a second
// transition from the child has reached 2.
TEST(PluginTransition, DerivesStateAndLeavesTheParent) {
  Plugin parent = load("protocol");
  MessageResult<Plugin> derived = parent.transition("bump", {});
  // The streamed text is evaluated only if the assertion fails, so the error is not read from a
  // successful result.
  ASSERT_TRUE(derived.is_ok()) << derived.error().str();
  Plugin child = derived.release_value();
  EXPECT_EQ(outcome(parent.call("peek", {})), std::string(1, '\0'));
  EXPECT_EQ(outcome(child.call("peek", {})), std::string(1, '\1'));
  // A trap drops the instance that made the transition; the next one starts from its memory.
  EXPECT_EQ(outcome(child.call("trap", {})), "error: plugin panicked: unreachable executed");
  EXPECT_EQ(outcome(child.call("peek", {})), std::string(1, '\1'));
  EXPECT_EQ(outcome(child.transition("bump", {}).release_value().call("peek", {})), std::string(1, '\2'));
  EXPECT_EQ(outcome(parent.call("peek", {})), std::string(1, '\0'));
}

TEST(PluginTransition, RestoresGrownMemory) {
  Plugin child = load("protocol").transition("grow", {}).release_value();
  EXPECT_EQ(outcome(child.call("trap", {})), "error: plugin panicked: unreachable executed");
  // The byte 7 has to be readable after the trap has cost the child its instance. Restoring must
  // therefore bring back the grown size of the memory along with its contents.
  EXPECT_EQ(outcome(child.call("peek_page_2", {})), std::string(1, '\7'));
}

// Derived plugins are equal when they come from equal plugins by the same transition, even if the
// parents were loaded separately. A different function gives a different plugin, and a derived
// plugin does not equal its parent.
TEST(PluginTransition, EqualTransitionsGiveEqualPlugins) {
  Plugin one = load("protocol"), two = load("protocol");
  Plugin a = one.transition("bump", {}).release_value();
  Plugin b = one.transition("bump", {}).release_value();
  Plugin c = two.transition("bump", {}).release_value();
  Plugin other = one.transition("peek", {}).release_value();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  EXPECT_FALSE(a == other);
  EXPECT_FALSE(a == one);
  // A transition that traps gives an error and no plugin, with the same message that a failed call
  // would give.
  MessageResult<Plugin> trapped = one.transition("trap", {});
  ASSERT_TRUE(trapped.is_err());
  EXPECT_EQ(trapped.error().str(), "plugin panicked: unreachable executed");
}

TEST(PluginFuncs, MemoisedCallsAndTransitions) {
  Plugin plugin = load("protocol");
  PluginFunc bump{plugin, "bump"};
  // A memoised call runs once: the second is served from the cache, so memory is bumped once.
  EXPECT_EQ(outcome(bump.call({})), std::string(1, '\1'));
  EXPECT_EQ(outcome(bump.call({})), std::string(1, '\1'));
  // The transition of a plugin function yields a module instead of bytes, and the functions in its
  // scope can be looked up by name.
  MessageResult<Module> module = PluginFunc{plugin, "bump"}.transition({});
  ASSERT_TRUE(module.is_ok());
  const Binding* peek = module.value().scope().get("peek");
  ASSERT_NE(peek, nullptr);
  const PluginFunc* derived = peek->value().as<Func>().plugin_func();
  ASSERT_NE(derived, nullptr);
  // The function taken from the new module must belong to the derived plugin. If it still referred
  // to the original one, calls through the module would miss the new state.
  EXPECT_FALSE(derived->plugin == plugin);
}

// The texts of both native functions are gathered into one list in order: one parameter for the
// constructor, then two for the transition.
TEST(PluginFuncs, DescribeTheirParameters) {
  std::vector<std::string> docs;
  for (const NativeFuncData* data : {&kPlugin, &kPluginTransition}) {
    for (const NativeParamInfo& param : data->params.get()) docs.push_back(std::string(param.docs));
  }
  EXPECT_EQ(docs, (std::vector<std::string>{"A path to a WebAssembly file or raw WebAssembly bytes.",
                                            "The plugin function to call.", "The byte buffers to call the function with."}));
  // Index 1 is the parameter for the byte buffers, which has to be variadic so that a plugin
  // function can receive any number of arguments.
  EXPECT_TRUE(kPluginTransition.params.get()[1].variadic);
}

}  // namespace plugin_test
}  // namespace runel
