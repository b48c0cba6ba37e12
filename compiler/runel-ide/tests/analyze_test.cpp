// Expression analysis: literals off the tree, traced values, imports, document labels and callees.
#include "runel/ide/analyze.h"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>

#include "ide_fixture.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/module.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"

namespace runel::analyze_test {

namespace {

using ide_fixture::TestIdeWorld;

// The node before the marked cursor, climbed up to the first expression of `kind`.
struct At {
  // Members are initialised in declaration order, and `source` is read from `world`, so `world`
  // has to stay first.
  TestIdeWorld world;
  Source source;
  size_t cursor;

  At(std::string_view path, ide_fixture::Marked m) : world(path, m.text), source(world.main_source()), cursor(m.cursor) {}
  At(std::string_view path, std::string_view text) : At(path, ide_fixture::marked(text)) {}

  LinkedNode leaf() const { return ide_fixture::leaf_before(source, cursor); }
  // `kind` must be the leaf's own kind or that of one of its ancestors: the climb has no check for
  // the root and would dereference a null parent there.
  LinkedNode up_to(SyntaxKind kind) const {
    LinkedNode node = leaf();
    while (node.kind() != kind) {
      // Copied to a local first, so that the assignment does not read through a pointer obtained
      // from the very node it overwrites.
      LinkedNode parent = *node.parent();
      node = parent;
    }
    return node;
  }
};

TEST(AnalyzeExpr, ReadsLiteralsOffTheTree) {
  At length("an/lit1.rnl", "#2.5cm|");
  SharedVec<TracedValue> values = analyze_expr(length.world, length.leaf());
  ASSERT_EQ(values.size(), 1u);
  // 2.5cm is 9000 raw units, thus 3600 to the centimetre. The match is exact, with no rounding
  // allowed for.
  EXPECT_EQ(values[0].first.as<Length>().abs.to_raw(), 9000);
  EXPECT_FALSE(values[0].second.has_value());

  At ratio("an/lit2.rnl", "#50%|");
  EXPECT_EQ(analyze_expr(ratio.world, ratio.leaf())[0].first.as<Ratio>().get(), 0.5);
  At angle("an/lit3.rnl", "#90deg|");
  // The angle is compared in radians, where pi / 2 is not exactly representable, so a small
  // rounding difference is tolerated, unlike for the ratio above.
  EXPECT_DOUBLE_EQ(analyze_expr(angle.world, angle.leaf())[0].first.as<Angle>().to_rad(), std::numbers::pi / 2);
  At fr("an/lit4.rnl", "#1fr|");
  EXPECT_TRUE(analyze_expr(fr.world, fr.leaf())[0].first.is<Fr>());
  At str("an/lit5.rnl", "#\"a\\tb\"|");
  // The source holds a backslash followed by `t`, the value a real tab: the literal's escapes are
  // resolved, not copied.
  EXPECT_EQ(analyze_expr(str.world, str.leaf())[0].first.as<SharedString>().view(), "a\tb");
  At keyword("an/lit6.rnl", "#let| x = 1");
  // The leaf is the keyword `let`, which is no expression, so the list is empty.
  EXPECT_TRUE(analyze_expr(keyword.world, keyword.leaf()).empty());
}

TEST(AnalyzeExpr, TracesTheOtherExpressions) {
  // The field name analyses the whole access; the target alone is traced as itself.
  At field("an/field.rnl", "#let d = (b: 7)\n#d.b|");
  SharedVec<TracedValue> whole = analyze_expr(field.world, field.leaf());
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(whole[0].first.as<int64_t>(), 7);

  At target("an/target.rnl", "#let d = (b: 7)\n#d|.b");
  SharedVec<TracedValue> dict = analyze_expr(target.world, target.leaf());
  ASSERT_FALSE(dict.empty());
  EXPECT_TRUE(dict[0].first.is<Dict>());

  At contextual("an/context.rnl", "#context (1 + 2)|");
  // The leaf before the cursor is the closing parenthesis; the climb is needed to analyse the
  // whole context expression. Its traced value is that of the body, 1 + 2 = 3.
  SharedVec<TracedValue> body = analyze_expr(contextual.world, contextual.up_to(SyntaxKind::Contextual));
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0].first.as<int64_t>(), 3);

  // Eleven calls, ten values.
  At loop("an/loop.rnl", "#let f(x) = x|\n#f(0) #f(1) #f(2) #f(3) #f(4) #f(5) #f(6) #f(7) #f(8) #f(9) #f(10)");
  // The `x` in the body is evaluated once per call, with 0 to 10. Ten entries with 9 in the last
  // place mean that the early calls are kept and the eleventh is dropped.
  SharedVec<TracedValue> seen = analyze_expr(loop.world, loop.leaf());
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen[9].first.as<int64_t>(), 9);
}

TEST(AnalyzeExpr, AnswersEachSpanOnceAPerRequest) {
  At at("an/cache.rnl", "#let x = 5\n#x|");
  AnalysisCache cache;
  SharedVec<TracedValue> first = analyze_expr(at.world, at.leaf(), &cache);
  // The entry is looked up by the span of a freshly built leaf, so the cache must be keyed by span
  // and not by the node object that was analysed first.
  ASSERT_NE(cache.find(at.leaf().span()), nullptr);
  SharedVec<TracedValue> second = analyze_expr(at.world, at.leaf(), &cache);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(second[0].first.as<int64_t>(), 5);
}

TEST(AnalyzeImport, ModulesStayAndPathsLoad) {
  // `calc` already evaluates to a module, and the answer is that module; no source file of that
  // name is added to the world.
  At module("an/imp1.rnl", "#import calc|: pow");
  std::optional<Value> calc = analyze_import(module.world, module.leaf());
  ASSERT_TRUE(calc);
  EXPECT_TRUE(calc->is<Module>());

  At path("an/imp2.rnl", "#import \"lib.rnl\"|: *");
  // The file has to be added before the analysis runs, because the import is loaded during it. The
  // path is relative to the importing file, hence the `an/` in front.
  path.world.memory().add_source("an/lib.rnl", "#let shared = 1");
  std::optional<Value> lib = analyze_import(path.world, path.leaf());
  ASSERT_TRUE(lib);
  ASSERT_TRUE(lib->is<Module>());
  // Finding `shared` in the scope shows that the file was evaluated and not merely located.
  EXPECT_NE(lib->as<Module>().scope().get("shared"), nullptr);

  // Neither a path without a file nor a value that cannot be imported is an error for the caller;
  // both give an empty result.
  At missing("an/imp3.rnl", "#import \"nowhere.rnl\"|: *");
  EXPECT_FALSE(analyze_import(missing.world, missing.leaf()).has_value());
  At number("an/imp4.rnl", "#import 5|: *");
  EXPECT_FALSE(analyze_import(number.world, number.leaf()).has_value());
}

TEST(AnalyzeDocumentLabels, ListsEachLabelOnceWithItsText) {
  TestIdeWorld world("an/labels.rnl",
                     "= Intro <intro>\nSome text.\n= Again <intro>\n"
                     "#figure(rect(), caption: [A box]) <fig>\n#strong[bold] <bold>");
  std::optional<PagedDocument> document = world.document();
  ASSERT_TRUE(document);
  DocumentLabels labels = analyze_document_labels(*document);
  // Four elements carry labels, but `intro` occurs twice and is listed once. Without a
  // bibliography, `split` equals the size of the list.
  ASSERT_EQ(labels.labels.size(), 3u);
  EXPECT_EQ(labels.split, 3u);
  struct Case {
    const char* label;
    const char* detail;
  };
  // The detail of `intro` comes from the first heading, not from `Again`, and that of the figure
  // from its caption rather than its body.
  const Case cases[] = {{"intro", "Intro"}, {"fig", "A box"}, {"bold", "bold"}};
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(labels.labels[i].first.resolve().as_str(), cases[i].label);
    // Has to be fatal, since the next line dereferences the detail.
    ASSERT_TRUE(labels.labels[i].second);
    EXPECT_EQ(labels.labels[i].second->view(), cases[i].detail);
  }
}

TEST(AnalyzeDocumentLabels, BibliographyKeysFollowAllLabels) {
  // A key equal to a document label is listed again, after the split.
  TestIdeWorld world("an/keys.rnl",
                     "#bibliography(bytes(\"intro:\\n  title: The intro\\nb c:\\n  title: Bee\\n\"))\n"
                     "#bibliography(bytes(\"@misc{z}\"))\n= Intro <intro>\n");
  std::optional<PagedDocument> document = world.document();
  ASSERT_TRUE(document);
  DocumentLabels labels = analyze_document_labels(*document);
  // One label and three keys: `intro` and `b c` from the first bibliography, `z` from the second.
  // The heading stands last in the source, yet its label comes first, so the split at 1 does not
  // depend on document order.
  ASSERT_EQ(labels.labels.size(), 4u);
  EXPECT_EQ(labels.split, 1u);
  struct Case {
    const char* label;
    std::optional<std::string> detail;
  };
  // The entry `z` has no title and therefore no detail; the two `intro` rows differ only in
  // theirs.
  const Case cases[] = {{"intro", "Intro"}, {"intro", "The intro"}, {"b c", "Bee"}, {"z", std::nullopt}};
  for (size_t i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels.labels[i].first.resolve().as_str(), cases[i].label);
    const std::optional<SharedString>& detail = labels.labels[i].second;
    EXPECT_EQ(detail ? std::optional<std::string>(detail->str()) : std::nullopt, cases[i].detail);
  }
}

TEST(ResolveCalleeValue, FallsBackOnTheLibrary) {
  // `f` is never called, so tracing has no value to offer for its body and the answer must come
  // from the library.
  At global("an/callee1.rnl", "#let f() = calc.pow|(2, 3)");
  // The leaf is `pow` alone; the climb to the field access brings in `calc`, the module it is
  // looked up in.
  LinkedNode access = global.up_to(SyntaxKind::FieldAccess);
  std::optional<Value> pow = resolve_callee_value(global.world, access);
  ASSERT_TRUE(pow);
  EXPECT_EQ(pow->as<Func>().name(), std::optional<std::string_view>("pow"));

  At plain("an/callee2.rnl", "#let f() = rgb|(1, 2, 3)");
  std::optional<Value> rgb = resolve_callee_value(plain.world, plain.leaf());
  ASSERT_TRUE(rgb);
  EXPECT_TRUE(rgb->is<Func>());

  // A name that the library does not define either gives no value.
  At unknown("an/callee3.rnl", "#let f() = nothing-here|(1)");
  EXPECT_FALSE(resolve_callee_value(unknown.world, unknown.leaf()).has_value());
}

}  // namespace

}  // namespace runel::analyze_test
