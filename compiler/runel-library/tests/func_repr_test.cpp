// Function values: when two are equal, and the source-code text they show.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/closure.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/plugin.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/source.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/syntax/syntax_node.h"

#include "native_call.h"

namespace runel {
namespace func_repr_test {

std::vector<NativeParamInfo> no_params() { return {}; }
NativeFuncData native(std::string_view name) { return test_support::bare_native(name); }

// Namespace-scope records, because a native Func keeps the address of the record it is made from
// rather than a copy.
const NativeFuncData kRgb = native("rgb");
const NativeFuncData kLuma = native("luma");

SourceResult<Content> heading_construct(Engine&, Args&) { return Content::empty(); }
// This table and kFigure share a constructor and an empty parameter list, so the name and title
// are what the initialisers set differently.
const ContentVtable kHeading{
    .name = "heading",
    .title = "Heading",
    .docs = {},
    .construct = heading_construct,
    .params = Lazy<std::vector<NativeParamInfo>>(no_params),
};
const ContentVtable kFigure{
    .name = "figure",
    .title = "Figure",
    .docs = {},
    .construct = heading_construct,
    .params = Lazy<std::vector<NativeParamInfo>>(no_params),
};

// Given to one side of the native and element pairs that must be equal, so a comparison that
// looked at spans would fail there.
const Span kDefined = Span::from_raw(0x0001'0000'0000'0077);

// The closure nodes of a tree, depth first.
void find_closures(const SyntaxNode& node, std::vector<SyntaxNode>& out) {
  // A closure is pushed before its children are visited, and the walk goes on into it, so a nested
  // closure lands after the one around it and siblings keep source order.
  if (node.kind() == SyntaxKind::Closure) out.push_back(node);
  for (const SyntaxNode& child : node.children()) find_closures(child, out);
}

std::vector<SyntaxNode> closures_in(const SyntaxNode& root) {
  std::vector<SyntaxNode> out;
  find_closures(root, out);
  return out;
}

// Nothing here ties the defaults to the parameters in the syntax. The equality cases use that to
// give (x) => x, which has no named parameter, a default of 1 or 2.
Func closure_at(const SyntaxNode& node, std::vector<Value> defaults = {}) {
  return Func::from(Closure{ClosureNode{ClosureNode::Kind::Closure, node}, std::move(defaults)});
}

// Takes the outermost, leftmost closure. Code without one makes at(0) throw, which fails the test
// instead of reading past the end.
Func closure_of(std::string_view code) { return closure_at(closures_in(parse_code(code)).at(0)); }

Args positional(std::vector<Value> values) {
  Args args(Span::detached());
  // Inserting at the current size appends: values {1, 2} go in at index 0 and then 1, so the call
  // order is kept.
  for (Value& value : values) args.insert(args.items().size(), Span::detached(), std::move(value));
  return args;
}

// The equal plugin pair calls this twice with the same text, so it compares two separately made
// functions, not a function with its own copy.
Func plugin_func(const char* module, const char* name) {
  return Func::from(PluginFunc{Plugin::unloaded(Bytes::from_string(module)), SharedString(name)});
}

TEST(FuncEquality, ByVariant) {
  // Two closures written at different places of one numbered source, and one written twice.
  Source source = Source::new_(FileId::from_raw(9), "#let pair = ((x) => x, (x) => x)");
  // Both closures read (x) => x, so their text cannot tell them apart. The "two places" case
  // expects their positions in the source to be enough.
  std::vector<SyntaxNode> nodes = closures_in(source.root());
  ASSERT_EQ(nodes.size(), 2u);
  Func first = closure_at(nodes[0]);
  Func f = Func::native(kRgb);

  struct Case {
    const char* name;
    Func a, b;
    bool equal;
  };
  // The closure pairs go from a shared record, to two records over one node, to one node with
  // different defaults. Together they pin that syntax place and defaults count, while record
  // identity does not.
  const Case cases[] = {
      {"native through two paths", Func::native(kRgb), Func::native(kRgb, kDefined), true},
      {"rgb and luma", Func::native(kRgb), Func::native(kLuma), false},
      {"element", Func::from(Element(kHeading)), Func::from(Element(kHeading), kDefined), true},
      {"other elements", Func::from(Element(kHeading)), Func::from(Element(kFigure)), false},
      {"native and element", Func::native(kRgb), Func::from(Element(kHeading)), false},
      {"closure and itself", first, first, true},
      {"closure records of one place", first, closure_at(nodes[0]), true},
      {"closures of two places", first, closure_at(nodes[1]), false},
      {"closures with other defaults", closure_at(nodes[0], {Value(1)}), closure_at(nodes[0], {Value(2)}), false},
      {"closures with equal defaults", closure_at(nodes[0], {Value(1)}), closure_at(nodes[0], {Value(1)}), true},
      {"f.with(1) and f.with(1)", f.with(positional({Value(1)})), f.with(positional({Value(1)})), true},
      {"f.with(1) and f.with(2)", f.with(positional({Value(1)})), f.with(positional({Value(2)})), false},
      {"f.with(1) and f", f.with(positional({Value(1)})), f, false},
      {"with of other inner functions", f.with(positional({Value(1)})), Func::native(kLuma).with(positional({Value(1)})),
       false},
      {"plugin functions", plugin_func("module", "run"), plugin_func("module", "run"), true},
      {"other export", plugin_func("module", "run"), plugin_func("module", "walk"), false},
      {"other module", plugin_func("module", "run"), plugin_func("other module", "run"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Asked in both directions, since a check that starts from the kind or record of one side
    // could give an asymmetric answer. Equality of the wrapping Value must agree too.
    EXPECT_EQ(c.a.eq(c.b), c.equal);
    EXPECT_EQ(c.b.eq(c.a), c.equal);
    EXPECT_EQ(Value(c.a) == Value(c.b), c.equal);
  }
}

TEST(FuncEquality, ClosureHashIsCachedInTheRecord) {
  Func a = closure_of("(x) => x");
  Func b = closure_of("(y) => y");
  // Has to be read before the first comparison: zero means the cell is still empty, and the eq
  // below fills the cells of both sides.
  EXPECT_TRUE(a.closure()->hash.load() == 0);
  EXPECT_FALSE(a.eq(b));
  u128 cached = a.closure()->hash.load();
  EXPECT_TRUE(cached != 0);
  EXPECT_TRUE(b.closure()->hash.load() != 0);

  // Closures whose cells already hold one hash compare equal through it, whatever their syntax.
  Func c = closure_of("(x) => x + 1");
  // c has not been compared yet, so its cell is empty and takes a's hash. After a comparison it
  // would hold its own hash and the insert would change nothing.
  c.closure()->hash.get_or_insert_with([&] { return cached; });
  EXPECT_TRUE(a.eq(c));
  EXPECT_TRUE(c.closure()->hash.load() == cached);
}

TEST(FuncRepr, ByVariant) {
  Func anonymous = closure_of("(x) => x");
  struct Case {
    const char* name;
    Func func;
    const char* repr;
  };
  // A name comes from the let f(x) form, not from binding a closure to a variable, so g shows the
  // placeholder. Pre-applying also hides the inner name: rgb.with(1) no longer shows rgb.
  const Case cases[] = {
      {"native", Func::native(kRgb), "rgb"},
      {"element", Func::from(Element(kHeading)), "heading"},
      {"named closure", closure_of("let f(x) = x"), "f"},
      {"anonymous closure", anonymous, "(..) => .."},
      {"closure bound without parameters", closure_of("let g = (x) => x"), "(..) => .."},
      {"context closure", Func::from(Closure{ClosureNode{ClosureNode::Kind::Context, parse_code("1 + 2")}, {}}),
       "(..) => .."},
      {"plugin function", plugin_func("module", "run"), "run"},
      {"pre-applied", Func::native(kRgb).with(positional({Value(1)})), "(..) => .."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.func.repr().str(), c.repr);
    EXPECT_EQ(Value(c.func).repr().str(), c.repr);
  }
}

}  // namespace func_repr_test
}  // namespace runel
