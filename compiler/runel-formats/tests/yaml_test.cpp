#include <gtest/gtest.h>

#include <string>

#include "events_trace.h"
#include "runel/formats/yaml.h"
#include "runel/formats/yaml_tree.h"

namespace runel::formats {
namespace yaml_test {

using events_trace::Trace;

std::string read(std::string_view text) {
  Trace trace;
  auto result = read_yaml(text, trace, 256);
  if (result.is_err()) return "error: " + result.error().message;
  return trace.out;
}

TEST(YamlReader, CoreSchema) {
  struct Case {
    std::string_view text;
    const char* expected;
  } cases[] = {
      {"[null, Null, NULL, ~, '']", "[ null null null null '' ]"},
      {"[true, True, TRUE, false, yes, on]", "[ true true true false 'yes' 'on' ]"},
      {"[0, -12, +3, 0o17, 0x1f, 0x]", "[ i0 i-12 i3 i15 i31 '0x' ]"},
      {"[1.5, .5, 1., 1e3, -.inf, .NaN, 1e, .]", "[ f1.5 f0.5 f1.0 f1000.0 f-inf.0 fnan.0 '1e' '.' ]"},
      {"[9223372036854775807, 9223372036854775808, -9223372036854775808]",
       "[ i9223372036854775807 f9223372036854775808.0 i-9223372036854775808 ]"},
      {"['1', \"true\", !!str 2, !!float 3, !!int '4']", "[ '1' 'true' '2' f3.0 i4 ]"},
      {"a: &x {b: 1}\nc: *x", "{ a: { b: i1 } c: { b: i1 } }"},
      {"!thing 1", "#!thing i1"},
      {"", "null"},
      {"--- 1\n...\n", "i1"},
      {"!!int x", "error: invalid value for tag !!int: x"},
      {"a: 1\n--- 2",
       "error: deserializing from YAML containing more than one document is not supported at line 2 column 1"},
      {"[a, *b]", "error: unknown anchor at line 1 column 5"},
      {"{[1]: 2}", "error: invalid type: sequence, expected a string key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.text), c.expected);
  }
}

// YAML 1.2 texts that libyaml, a YAML 1.1 parser, refuses, read by libfyaml: tabs as separation,
// empty keys, flow edge cases and directives.
TEST(YamlReader, Yaml12Texts) {
  struct Case {
    std::string_view text;
    const char* expected;
  } cases[] = {
      {"-\tx\n-\ty", "[ 'x' 'y' ]"},
      {"\t{a: 1}", "{ a: i1 }"},
      {"? a\n: -\tb\n", "{ a: [ 'b' ] }"},
      {": empty key\n", "{ : 'empty key' }"},
      {"{: v, a}", "{ : 'v' a: null }"},
      {"[:path, b]", "[ ':path' 'b' ]"},
      {"{\"k\"\n : v}", "{ k: 'v' }"},
      {"%FUTURE directive\n--- x", "'x'"},
      {"%YAML 1.3\n--- x", "'x'"},
      // Anchors, aliases, tags and block scalars keep their meaning.
      {"\t\n&a x: [*a, !!str 1, !!int '2']\ny: |\n  lit\n", "{ x: [ 'x' '1' i2 ] y: 'lit\n' }"},
      {"\t\na: [b, *nowhere]", "error: unknown anchor at line 2 column 8"},
      // What the mapping refuses by design stays refused, with the same messages.
      {"%FUTURE x\n--- a\n--- b",
       "error: deserializing from YAML containing more than one document is not supported at line 3 column 1"},
      {"%FUTURE x\n--- {[1]: 2}", "error: invalid type: sequence, expected a string key"},
      {"%FUTURE x\n--- !!int x", "error: invalid value for tag !!int: x"},
      // Malformed for both: libyaml's message, unless it stopped at what YAML 1.2 allows.
      {"a: [b,\tc\n",
       "error: did not find expected ',' or ']' at line 2 column 1, while parsing a flow sequence at "
       "line 1 column 4"},
      {"%FUTURE x\n--- [a", "error: flow sequence without a closing bracket at line 2 column 7"},
      // Bytes that are no UTF-8, and control characters, keep libyaml's refusal: the YAML 1.2
      // reader would take them into scalars.
      {">\x90nn", "error"},
      {std::string_view("\n>\0[]]\x03\0", 8), "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (std::string_view(c.expected) == "error")
      EXPECT_EQ(read(c.text).rfind("error: ", 0), 0u) << read(c.text);
    else
      EXPECT_EQ(read(c.text), c.expected);
  }
}

// What libyaml takes but a YAML text may not hold, and the '?' it misreads in flow.
TEST(YamlReader, ChecksOverLibyaml) {
  struct Case {
    std::string_view text;
    const char* expected;
  } cases[] = {
      {"key: \"value\"# no blank", "error: found a comment without a blank before it at line 1 column 13"},
      {"[a, b,#x\n]", "error: found a comment without a blank before it at line 1 column 7"},
      {"%YAML 1.2#x\n---\n", "error: found a comment without a blank before it at line 1 column 10"},
      {"a: >#x\n  b\n", "error: found a comment without a blank before it at line 1 column 5"},
      {"a: [b,\nc]", "error: found a flow line indented less than its block at line 2 column 1"},
      {"a: \"b\n\tc\"", "error: found a quoted line indented less than its block at line 2 column 1"},
      {"[-]", "error: found '-' without a blank after it at line 1 column 2"},
      {"a: >\n   \n #c\n", "error: found a blank line deeper than the block scalar's first line at line 3 column 1"},
      {"a: [b,\n c] # fine\nd: \"e\n f\"", "{ a: [ 'b' 'c' ] d: 'e f' }"},
      {"[?x, {?y: 1}]", "[ '?x' { ?y: i1 } ]"},
      {"[? x : 1]", "[ { x: i1 } ]"},
      {"a: &b:c d", "{ a: 'd' }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.text), c.expected);
  }
}

// Anchor and alias names may hold ':', where libyaml would end them; such a name inside text,
// or an alias to an anchor of the short name, reads as before.
TEST(YamlReader, NamesWithColons) {
  struct Case {
    std::string_view text;
    const char* expected;
  } cases[] = {
      {"&a: key: &a value\nfoo:\n  *a:\n", "{ key: 'value' foo: 'key' }"},
      {"a: &x:y [1]\nb: *x:y", "{ a: [ i1 ] b: [ i1 ] }"},
      {"[&a:b c, *a:b]", "[ 'c' 'c' ]"},
      {"a: foo *b:c", "{ a: 'foo *b:c' }"},
      {"a: 'x *b:c'", "{ a: 'x *b:c' }"},
      {"a: 1 # *x:y", "{ a: i1 }"},
      {"a: |\n  *x:y\n", "{ a: '*x:y\n' }"},
      {"a: &k b\n*k: 2", "{ a: 'b' b: i2 }"},
      {"[*a:b]", "error: unknown anchor at line 1 column 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.text), c.expected);
  }
  // Many names inside text are all found in one reading, so the real ones after them still read.
  std::string many = "a: &x:y v\nb:\n", items;
  for (int i = 0; i < 12; i++) {
    many += "- t *p:" + std::to_string(i) + "\n";
    items += " 't *p:" + std::to_string(i) + "'";
  }
  EXPECT_EQ(read(many + "c: *x:y\n"), "{ a: 'v' b: [" + items + " ] c: 'v' }");
}

TEST(YamlReader, Limits) {
  EXPECT_EQ(read(std::string(300, '[') + std::string(300, ']')),
            "error: recursion limit exceeded at line 1 column 257");
  // Texts that only libfyaml reads (here for the unknown directive): a deep nest is refused
  // before libfyaml looks ahead over it, which would cost it gigabytes.
  const std::string future = "%FUTURE directive\n---\n";
  EXPECT_EQ(read(future + "a: " + std::string(10'000'000, '{')),
            "error: recursion limit exceeded at line 3 column 260");
  std::string blocks;
  for (int i = 0; i < 300; i++) blocks += "- ";
  EXPECT_EQ(read(future + blocks + "x"), "error: recursion limit exceeded at line 3 column 513");
  // Brackets in scalars are no nesting.
  std::string brackets(300, '[');
  EXPECT_EQ(read(future + "a: '" + brackets + "'\nb: x" + brackets + "\nc: |\n  " + brackets + "\n"),
            "{ a: '" + brackets + "' b: 'x" + brackets + "' c: '" + brackets + "\n' }");
  // Nine levels of nine aliases each: 387 million items if expanded.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'i'; c++) {
    std::string prev(1, static_cast<char>(c - 1));
    bomb += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev +
            ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + "]\n";
  }
  EXPECT_EQ(read(bomb), "error: repetition limit exceeded");
}

// Each node's text as its range gives it, in tree order.
std::string ranges(std::string_view text, YamlTreeOptions options = {}) {
  auto tree = read_yaml_tree(text, options);
  if (tree.is_err()) return "error: " + tree.error().message;
  std::string out;
  for (const YamlNode& node : tree.value().nodes) {
    if (!out.empty()) out += " | ";
    out += text.substr(node.range.start, node.range.end - node.range.start);
  }
  return out;
}

TEST(YamlTree, NodesKeepTheirBytes) {
  struct Case {
    std::string_view text;
    const char* expected;
  } cases[] = {
      {"a: 1\nb: [x, \"y\"]\n\n# end\n", "a: 1\nb: [x, \"y\"] | a | 1 | b | [x, \"y\"] | x | \"y\""},
      {"- é\n- {k: v}\n", "- é\n- {k: v} | é | {k: v} | k | v"},
      {"t: |\n  one\n  two\nu: 2", "t: |\n  one\n  two\nu: 2 | t | |\n  one\n  two\n | u | 2"},
      // A copy keeps its anchor's bytes.
      {"[&x [1], *x]", "[&x [1], *x] | &x [1] | 1 | &x [1] | 1"},
      {"", ""},
      {"!!int x", "error: invalid value for tag !!int: x at line 1 column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ranges(c.text), c.expected);
  }
}

TEST(YamlTree, ResolvesAndKeepsTags) {
  auto tree = read_yaml_tree("[1, '1', ~, !x .inf, 2.5, yes]", {});
  ASSERT_TRUE(tree.is_ok());
  const auto& n = tree.value().nodes;
  using K = YamlNode::Kind;
  ASSERT_EQ(n.size(), 7u);
  EXPECT_EQ(n[0].children.size(), 6u);
  EXPECT_EQ(n[1].kind, K::Int);
  EXPECT_EQ(n[1].integer, 1);
  EXPECT_EQ(n[2].kind, K::Text);
  EXPECT_EQ(n[3].kind, K::Null);
  EXPECT_EQ(n[4].kind, K::Float);
  EXPECT_EQ(n[4].tag, "!x");
  EXPECT_EQ(n[5].floating, 2.5);
  EXPECT_EQ(n[6].kind, K::Text);
  EXPECT_EQ(n[6].text, "yes");
}

TEST(YamlTree, Documents) {
  // Anchors belong to their document.
  EXPECT_EQ(ranges("a: &x 1\n--- *x\n", {.all_documents = true}), "error: unknown anchor at line 2 column 5");
  EXPECT_EQ(ranges("--- 1\n--- [2]\n", {.all_documents = true}), "1 | [2] | 2");
  auto empty = read_yaml_tree("--- \n---\n", {.all_documents = true});
  ASSERT_TRUE(empty.is_ok());
  EXPECT_EQ(empty.value().documents.size(), 2u);
  EXPECT_EQ(ranges("1\n--- 2\n").substr(0, 40), "error: deserializing from YAML containin");
  EXPECT_EQ(ranges(std::string(300, '[') + std::string(300, ']')).substr(0, 33), "error: recursion limit exceeded a");
}

}  // namespace yaml_test
}  // namespace runel::formats
