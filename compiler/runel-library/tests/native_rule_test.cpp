/*
 * Checks which show rules a fresh NativeRuleMap holds for each output target and what they give
 * back for hand-packed elements. The fixture keeps the map beside a test engine, and its helper
 * looks a rule up by target and content, then applies it with an empty style chain. Context,
 * metadata, updates and prefix info have a rule on all three targets. Assets and documents have
 * rules that fail on paged and HTML output, and no rule on the bundle target. Inserting a second
 * rule for an occupied element and target ends the process.
 */
#include "runel/library/foundations/native_rule.h"

#include <gtest/gtest.h>

#include "native_call.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/path.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/foundations/context.gen.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/introspection/metadata.gen.h"
#include "runel/library/gen/introspection/state.gen.h"
#include "runel/library/gen/model/asset.gen.h"
#include "runel/library/gen/model/document.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/text/space.h"

namespace runel {
namespace native_rule_test {

struct Fixture : test_support::EngineFixture {
  NativeRuleMap map = NativeRuleMap::new_();

  // Call this just for content that has a rule on the target: the expectation records a failure
  // without returning, and the next line reads the optional.
  SourceResult<Content> show(Target target, const Content& content) {
    std::optional<NativeShowRule> rule = map.get(target, content);
    EXPECT_TRUE(rule.has_value());
    return rule->apply(content, engine, StyleChain());
  }
};

// Turns the presence of a location into text, so the shown content reveals whether the context
// rule passed the element's location on.
SourceResult<Value> greet(Engine&, Context& context, Args&) {
  return Value(Str(context.location().is_ok() ? "located" : "lost"));
}

TEST(NativeRules, EveryTargetShowsContextAndHidesUpdates) {
  Fixture f;
  NativeFuncData record = test_support::bare_native("greet", greet);
  // The location set here is what makes greet answer "located"; without one it would answer
  // "lost".
  Content context = pack(ContextElem{Func::native(record)}).located(Location(7));
  Content metadata = pack(MetadataElem{Value(int64_t{1})});
  Content update = pack(StateUpdateElem{Str("key"), StateUpdate()});
  Content counted = Counter(CounterKey::page()).update(Span::detached(), CounterUpdate());
  Content prefix = pack(PrefixInfo{Location(3), 1, Abs::zero()});
  for (Target target : {Target::Paged, Target::Html, Target::Bundle}) {
    SCOPED_TRACE(std::string(name_of(target)));
    auto shown = f.show(target, context);
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(Value(shown.value()).repr().view(), "[located]");
    // Pointer equality demands the shared empty content itself, not some other content that
    // happens to show nothing.
    EXPECT_TRUE(f.show(target, metadata).value().ptr_eq(Content::empty()));
    EXPECT_TRUE(f.show(target, update).value().ptr_eq(Content::empty()));
    EXPECT_TRUE(f.show(target, counted).value().ptr_eq(Content::empty()));
    EXPECT_TRUE(f.show(target, prefix).value().ptr_eq(Content::empty()));
  }
  // An element without a rule gives an empty optional, not an error.
  EXPECT_FALSE(f.map.get(Target::Paged, SpaceElem::shared()).has_value());
}

// Both steps release their result unchecked, so the text must be a valid path.
BundlePath bundle_path(std::string_view text) {
  return BundlePath::new_(VirtualPath::new_(text).release_value()).release_value();
}

TEST(NativeRules, AssetsNeedTheBundleTarget) {
  Fixture f;
  Content asset = pack(AssetElem{bundle_path("a.txt"), AssetData{Bytes()}});
  asset.set_span(test_support::kCall);
  for (Target target : {Target::Paged, Target::Html}) {
    auto shown = f.show(target, asset);
    ASSERT_TRUE(shown.is_err());
    const CompilerDiagnostic& error = shown.error()[0];
    EXPECT_EQ(error.message.view(), "assets are only supported in the bundle target");
    ASSERT_EQ(error.hints.size(), 1u);
    EXPECT_EQ(error.hints[0].text.view(), "try enabling the bundle target");
  }
  // A missing rule is the expected answer here, so callers must handle the empty optional for
  // assets on the bundle target.
  EXPECT_FALSE(f.map.get(Target::Bundle, asset).has_value());
}

TEST(NativeRules, DocumentsNeedTheBundleTarget) {
  Fixture f;
  Content document = pack(DocumentElem{bundle_path("a.pdf"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt, Content::empty()});
  document.set_span(test_support::kCall);
  for (Target target : {Target::Paged, Target::Html}) {
    SCOPED_TRACE(std::string(name_of(target)));
    auto shown = f.show(target, document);
    ASSERT_TRUE(shown.is_err());
    ASSERT_EQ(shown.error().size(), 1u);
    const CompilerDiagnostic& error = shown.error()[0];
    // The diagnostic points at the span set on the element above, which place prints as "call".
    EXPECT_EQ(test_support::place(error.span), "call");
    EXPECT_EQ(error.message.view(), "constructing a document is only supported in the bundle target");
    ASSERT_EQ(error.hints.size(), 2u);
    EXPECT_EQ(error.hints[0].text.view(), "try enabling the bundle target");
    EXPECT_EQ(error.hints[1].text.view(), "or use a `set document(..)` rule to configure metadata");
  }
  EXPECT_FALSE(f.map.get(Target::Bundle, document).has_value());
}

TEST(NativeRulesDeathTest, ASecondRuleForOneElementAndTargetIsFatal) {
  NativeRuleMap map = NativeRuleMap::new_();
  auto nothing = [](const Content&, Engine&, StyleChain) -> SourceResult<Content> { return Content::empty(); };
  // The statement runs in a child process, and the text is a regular expression searched for in
  // its error output. A fresh map already holds the context rule, so this single insert is the
  // duplicate.
  EXPECT_DEATH(map.insert(ContextElem::vtable(), Target::Paged, nothing),
               "duplicate native show rule for `context` on Paged target");
}

}  // namespace native_rule_test
}  // namespace runel
