// Evaluating a whole source: the module it gives, the syntax errors that stop it and the warnings it
// leaves in the sink.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/scope.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/path.h"

namespace runel {
namespace eval_entry_test {

// Builds the id of a project file. The path must be valid, as the result is unwrapped unchecked.
// Ids are interned, so the same path gives an id equal to the one a world uses.
FileId file(std::string_view path) {
  return FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_(path).release_value()});
}

// The sink travels with the result because warnings and traced values are read after the
// evaluation has returned.
struct Evaluated {
  SourceResult<Module> module;
  Sink sink;
};

// Evaluates one source in a world of its own, which is gone when this returns; callers work only
// with the module and the sink. The default target traces nothing.
Evaluated evaluate(std::string_view path, std::string_view text, const TraceTarget& target = TraceTarget()) {
  MemoryWorld world(test_support::test_library(), path, std::string(text));
  Source source = world.source(world.main()).release_value();
  Sink sink;
  Route route = Route::root();
  SourceResult<Module> module = eval(world, test_support::test_library(), target, sink, route, source);
  return Evaluated{std::move(module), std::move(sink)};
}

TEST(EvalSource, TheModuleIsNamedAfterTheFileStem) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Only the last extension is dropped, so "/a.b.rnl" gives "a.b", and a path without an extension
  // keeps its whole name. The empty text also shows that no library names leak into the module's
  // scope.
  for (const Case& c : {Case{"/main.rnl", "main"}, Case{"/a.b.rnl", "a.b"}, Case{"/notes", "notes"}}) {
    Evaluated done = evaluate(c.path, "");
    ASSERT_TRUE(done.module.is_ok()) << c.path;
    EXPECT_EQ(done.module.value().name(), std::optional<std::string_view>(c.name));
    EXPECT_EQ(done.module.value().scope().size(), 0u);
    EXPECT_EQ(done.module.value().file(), std::optional<FileId>(file(c.path)));
  }
}

TEST(EvalSource, TopLevelBindingsBecomeTheModulesScope) {
  Evaluated done = evaluate("/lib.rnl", "#let x = 1\n#let y = \"a\"\n");
  ASSERT_TRUE(done.module.is_ok());
  const Scope& scope = done.module.value().scope();
  ASSERT_NE(scope.get("x"), nullptr);
  EXPECT_EQ(scope.get("x")->value(), Value(int64_t{1}));
  EXPECT_EQ(scope.get("y")->value(), Value::str("a"));
}

TEST(EvalSource, SyntaxErrorsFailTogetherUnlessTheFileIsInspected) {
  std::string_view text = "#{let x = }\n#{let y = }\n";
  Evaluated failed = evaluate("/bad.rnl", text);
  ASSERT_TRUE(failed.module.is_err());
  // Both damaged lines are reported, so evaluation does not stop at the first syntax error.
  EXPECT_EQ(failed.module.error().size(), 2u);

  // With a traced span in the file, the damaged tree is evaluated anyway.
  Source source = Source::new_(file("/bad.rnl"), std::string(text));
  // The span comes from a separate parse, but its file id matches the one evaluated because path
  // and interner are the same.
  Evaluated inspected = evaluate("/bad.rnl", text, TraceTarget(source.root().span()));
  EXPECT_TRUE(inspected.module.is_ok());
}

TEST(EvalSource, IsAsANameWarnsButBinds) {
  Evaluated done = evaluate("/is.rnl", "#let is = 1\n#let is_ = 2\n");
  ASSERT_TRUE(done.module.is_ok());
  EXPECT_NE(done.module.value().scope().get("is"), nullptr);
  // One warning for two bindings: `is` is reported and `is_`, the name the hint suggests, is not.
  ASSERT_EQ(done.sink.warnings().size(), 1u);
  const CompilerDiagnostic& warning = done.sink.warnings()[0];
  EXPECT_EQ(warning.message.view(),
            "`is` will likely become a keyword in future versions and will not be allowed as an identifier");
  ASSERT_EQ(warning.hints.size(), 2u);
  EXPECT_EQ(warning.hints[0].text.view(), "rename this variable to avoid future errors");
  EXPECT_EQ(warning.hints[1].text.view(), "try `is_` instead");
}

// A closure's name is bound again in each call, so an inspected name is traced there too, even when
// the body never reads it.
TEST(EvalSource, EachCallBindsTheClosuresName) {
  std::string_view text = "#let f(x) = x\n#f(1) #f(2)\n";
  Source source = Source::new_(file("/trace.rnl"), std::string(text));
  // Offset 5 is the f in "#let f(x) = x": one byte for the hash, three for let and one for the
  // space. Side::After picks the leaf that starts there rather than the space that ends there.
  std::optional<LinkedNode> name = LinkedNode(source.root()).leaf_at(5, LinkedNode::Side::After);
  ASSERT_TRUE(name && name->get().kind() == SyntaxKind::Ident);
  Evaluated traced = evaluate("/trace.rnl", text, TraceTarget(name->get().span()));
  ASSERT_TRUE(traced.module.is_ok());
  // One value comes from the let binding itself and one from each of the two calls, 1 + 2 = 3,
  // although the body reads only x.
  ASSERT_EQ(traced.sink.values().size(), 3u);
  for (const TracedValue& value : traced.sink.values()) EXPECT_TRUE(value.first.is<Func>());
}

TEST(EvalSource, OnlyAFloatLiteralInTheDecimalConstructorWarns) {
  Evaluated literal = evaluate("/decimal-literal.rnl", "#let d = decimal(1.5)\n");
  ASSERT_TRUE(literal.module.is_ok());
  // The warning does not change the result: the float still converts to the decimal 1.5.
  EXPECT_EQ(literal.module.value().scope().get("d")->value().repr(), "decimal(\"1.5\")");
  ASSERT_EQ(literal.sink.warnings().size(), 1u);
  const CompilerDiagnostic& warning = literal.sink.warnings()[0];
  EXPECT_EQ(warning.message.view(), "creating a decimal using imprecise float literal");
  ASSERT_EQ(warning.hints.size(), 1u);
  EXPECT_EQ(warning.hints[0].text.view(),
            "use a string in the decimal constructor to avoid loss of precision: `decimal(\"1.5\")`");

  // The same float reaches the constructor through a variable. The value is equal and no warning
  // appears, so the check depends on the literal being written in the call, not on the argument's
  // type.
  Evaluated variable = evaluate("/decimal-variable.rnl", "#let x = 1.5\n#let d = decimal(x)\n");
  ASSERT_TRUE(variable.module.is_ok());
  EXPECT_EQ(variable.module.value().scope().get("d")->value().repr(), "decimal(\"1.5\")");
  EXPECT_TRUE(variable.sink.warnings().empty());
}

}  // namespace eval_entry_test
}  // namespace runel
