// The standard library as the compiler builds it: features, the hidden std binding, the model
// module's order, the prelude's independence from documents, the one complete routine table, and
// the block quote's styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/library_builder.h"

namespace runel {
namespace library_build_test {

std::vector<std::string> names_of(const Library& library) {
  std::vector<std::string> names;
  for (const auto& [name, binding] : library.global().scope()) names.push_back(name.str());
  return names;
}

ptrdiff_t index_of(const std::vector<std::string>& names, const char* name) {
  auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : found - names.begin();
}

TEST(LibraryBuild, TwoBuildsAreEqualSeparateAndShareOneRoutineTable) {
  Library first = default_library();
  Library second = default_library();
  EXPECT_TRUE(first == second);
  EXPECT_NE(&first.global().scope(), &second.global().scope());
  // One table and so one rule map for every library; building it under racing first calls is
  // covered by its once-only guard.
  EXPECT_EQ(&first.routines(), &routines());
  EXPECT_EQ(&second.routines(), &routines());
  EXPECT_GT(routines().rules->size(), 0u);
  EXPECT_TRUE(first.default_styles().entries().empty());
  EXPECT_FALSE(first.features().contains(Feature::Html));
}

// A table with an unset entry never makes a library: the builder and the constructor end the
// process with one message naming every unset entry, before anything calls into the table.
TEST(LibraryBuildDeathTest, AnIncompleteTableEndsTheProcessWhenTheLibraryIsMade) {
  Routines no_realize = routines();
  no_realize.realize = nullptr;
  EXPECT_DEATH(LibraryBuilder::from_routines(no_realize).build(),
               "internal error: the routine table lacks realize\n");

  // The html feature would call its entry while building.
  Routines no_html = routines();
  no_html.html_module = nullptr;
  EXPECT_DEATH(LibraryBuilder::from_routines(no_html).with_features(Features().with(Feature::Html)).build(),
               "internal error: the routine table lacks html_module\n");

  Routines two_missing = routines();
  two_missing.rules = nullptr;
  two_missing.layout_frame = nullptr;
  Library base = default_library();
  EXPECT_DEATH(Library(base.global(), base.math(), two_missing),
               "internal error: the routine table lacks rules, layout_frame\n");
}

TEST(LibraryBuild, FeaturesDecideHtmlAndAsset) {
  std::vector<std::string> plain = names_of(default_library());
  EXPECT_EQ(index_of(plain, "html"), -1);
  EXPECT_EQ(index_of(plain, "asset"), -1);
  EXPECT_EQ(plain[index_of(plain, "numbering") - 1], "table");

  Library bundled = LibraryBuilder::from_routines(routines()).with_features(Features().with(Feature::Bundle)).build();
  std::vector<std::string> names = names_of(bundled);
  ASSERT_NE(index_of(names, "asset"), -1);
  EXPECT_EQ(index_of(names, "asset"), index_of(names, "document") + 1);
  EXPECT_EQ(index_of(names, "par"), index_of(names, "asset") + 1);
  EXPECT_FALSE(bundled == default_library());
  // The html feature binds the module with its elements.
  Library html = LibraryBuilder::from_routines(routines()).with_features(Features().with(Feature::Html)).build();
  const Binding* module = html.global().scope().get("html");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->value().kind(), ValueKind::Module);
  EXPECT_NE(module->value().as<Module>().scope().get("elem"), nullptr);
  EXPECT_NE(module->value().as<Module>().scope().get("frame"), nullptr);
}

// Evaluates `text` as a document over `library`; the repr of the binding `name`, or the error.
std::string binding_after(const Library& library, std::string_view path, std::string text, const char* name) {
  MemoryWorld world(library, path, std::move(text));
  Source main = world.source(world.main()).release_value();
  Sink sink;
  Route route = Route::root();
  TraceTarget target;
  SourceResult<Module> module = eval(world, library, target, sink, route, main);
  if (module.is_err()) return "error: " + module.error()[0].message.str();
  const Binding* binding = module.value().scope().get(name);
  return binding ? binding->value().repr().str() : "unbound";
}

// `pdf` follows `math`; the accessibility extras add the table functions to it.
TEST(LibraryBuild, ThePdfModuleAndItsExtras) {
  std::vector<std::string> plain = names_of(default_library());
  EXPECT_EQ(index_of(plain, "pdf"), index_of(plain, "math") + 1);
  auto pdf_names = [](const Library& library) {
    std::vector<std::string> names;
    for (const auto& [name, binding] : library.global().scope().get("pdf")->value().as<Module>().scope())
      names.push_back(name.str());
    return names;
  };
  EXPECT_EQ(pdf_names(default_library()), (std::vector<std::string>{"attach", "artifact"}));
  Library extras =
      LibraryBuilder::from_routines(routines()).with_features(Features().with(Feature::A11yExtras)).build();
  EXPECT_EQ(pdf_names(extras),
            (std::vector<std::string>{"attach", "artifact", "table-summary", "header-cell", "data-cell"}));
}

// The bundle's casts: an asset's data may be text; a document format names html and the paged ones.
TEST(LibraryBuild, BundleElementsCastTheirData) {
  Library bundled = LibraryBuilder::from_routines(routines()).with_features(Features().with(Feature::Bundle)).build();
  EXPECT_EQ(binding_after(bundled, "/library-asset.rnl", "#let r = str(asset(\"a.txt\", \"hé\").data)", "r"),
            "\"hé\"");
  EXPECT_EQ(binding_after(bundled, "/library-asset-bad.rnl", "#let r = asset(\"a.txt\", 1)", "r"),
            "error: expected string or bytes, found integer");
  EXPECT_EQ(binding_after(bundled, "/library-format.rnl", "#let r = document(\"a.jpg\", format: \"jpg\")[]", "r"),
            "error: expected \"html\", \"pdf\", \"png\", \"svg\", or auto");
}

TEST(LibraryBuild, StdResolvesWithoutBeingAGlobalName) {
  Library library = default_library();
  EXPECT_EQ(library.global().scope().get("std"), nullptr);
  EXPECT_EQ(binding_after(library, "/library-std.rnl", "#let c = std.red", "c"), "rgb(\"#ff4136\")");
}

TEST(LibraryBuild, RebindingAPreludeNameLeavesTheLibraryAsItWas) {
  Library library = default_library();
  u128 hash = library.hash128();
  EXPECT_EQ(binding_after(library, "/library-red.rnl", "#let red = 1\n#let r = red", "r"), "1");
  EXPECT_EQ(library.global().scope().get("red")->value().repr().str(), "rgb(\"#ff4136\")");
  EXPECT_EQ(Library(default_library()).hash128(), hash);
  EXPECT_EQ(binding_after(library, "/library-red-after.rnl", "#let r = red", "r"), "rgb(\"#ff4136\")");
}

TEST(LibraryBuild, ABlockQuoteIsPaddedAndSpacedAndAnInlineOneIsNot) {
  QuoteElem elem;
  elem.body = Content::empty();
  Content quote = pack(std::move(elem));
  EXPECT_TRUE(QuoteElem::show_set(quote, StyleChain()).entries().empty());

  Styles set_block;
  set_block.push(QuoteElem::set_block(true));
  Styles styles = QuoteElem::show_set(quote, StyleChain(set_block));
  StyleChain chain(styles);
  EXPECT_EQ(PadElem::get_left(chain), Rel<Length>(Length(Em(1.0))));
  EXPECT_EQ(PadElem::get_right(chain), Rel<Length>(Length(Em(1.0))));
  EXPECT_EQ(BlockElem::get_above(chain), Smart<Spacing>::custom(Rel<Length>(Length(Em(2.4)))));
  EXPECT_EQ(BlockElem::get_below(chain), Smart<Spacing>::custom(Rel<Length>(Length(Em(1.8)))));
}

}  // namespace library_build_test
}  // namespace runel
