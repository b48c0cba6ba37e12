// The text settings as layout reads them: construction and set rules, the families to try, the
// variant with its toggles and deltas, the feature list and the shaping language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_world.h"
#include "runel/eval/eval.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_styles.h"

namespace runel::text_styles_test {

using test_support::LayoutWorld;

// Checks how text settings get from markup or an argument record into a style chain, and how they
// come back out as the values layout reads. Some tests evaluate a small source with its own world
// and sink; others push styles by hand and call a reader directly, with no evaluator between. The
// helpers turn families and features into strings, so that one expectation compares a whole
// ordered list. A chain borrows the styles below it, so the tests keep those styles in locals for
// as long as a chain reads them.
struct Evaluated {
  SourceResult<Module> module;
  Sink sink;
};

// Warnings go to the sink and not into the result, so both are returned. The world is a local and
// is gone afterwards; callers look only at the module and the sink.
Evaluated evaluate(std::string text) {
  MemoryWorld world(test_support::library(), "/text-styles.rnl", std::move(text));
  world.add_builtin_fonts();
  Source source = world.source(world.main()).release_value();
  Sink sink;
  Route route = Route::root();
  SourceResult<Module> module = eval(world, test_support::library(), TraceTarget(), sink, route, source);
  return Evaluated{std::move(module), std::move(sink)};
}

Args named(std::string_view name, Value value) {
  SharedVec<Arg> items;
  items.push(Arg{Str(name), Spanned<Value>(std::move(value), Span::detached()), Span::detached()});
  return Args(Span::detached(), std::move(items));
}

// Drains the iterator until it gives null, keeping its order and any repeats.
std::vector<std::string> family_names(StyleChain chain) {
  std::vector<std::string> out;
  FontFamilies families = text::families(chain);
  while (const FontFamily* family = families.next()) out.emplace_back(family->as_str());
  return out;
}

std::string feature_text(const std::vector<FeatureSetting>& features) {
  std::string out;
  for (const FeatureSetting& f : features) {
    if (!out.empty()) out += ", ";
    // A tag packs four characters with the first in the highest byte, so shifts of 24, 16, 8 and 0
    // spell it left to right. The shift binds tighter than the mask.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(f.tag >> shift & 0xFF);
    out += " " + std::to_string(f.value);
    // Features from the settings must cover the whole run, from 0 to the largest index.
    EXPECT_EQ(f.start, 0u);
    EXPECT_EQ(f.end, UINT32_MAX);
  }
  return out;
}

// Size and fill are told apart by type, so swapping them must give equal elements. The comparison
// with the bare body proves that the settings were stored at all.
TEST(TextElement, PositionalSizeAndFillInEitherOrderAndTheMissingBody) {
  Evaluated done = evaluate(
      "#let a = text(14pt, red)[x]\n#let b = text(red, 14pt)[x]\n#let same = a == b\n"
      "#let plain = a == [x]\n");
  ASSERT_TRUE(done.module.is_ok());
  EXPECT_EQ(done.module.value().scope().get("same")->value(), Value(true));
  EXPECT_EQ(done.module.value().scope().get("plain")->value(), Value(false));

  Evaluated bodiless = evaluate("#text(14pt)");
  ASSERT_TRUE(bodiless.module.is_err());
  EXPECT_EQ(bodiless.module.error()[0].message.view(), "missing argument: body");
}

TEST(TextElement, UnknownFamiliesWarnOnceAndStayInTheList) {
  LayoutWorld world;
  Array list;
  list.push(Value::str("Foo"));
  list.push(Value::str("libertinus serif"));
  Args args = named("font", Value(std::move(list)));
  SourceResult<Styles> styles = TextElem::set(world.engine(), args);
  ASSERT_TRUE(styles.is_ok());
  ASSERT_EQ(world.sink().warnings().size(), 1u);
  // The family name is reported in lowercase, and the second, known family adds no warning.
  EXPECT_EQ(world.sink().warnings()[0].message.view(), "unknown font family: foo");
  EXPECT_EQ(family_names(StyleChain(styles.value())).size(), 7u);  // two, then five fallbacks

  Evaluated twice = evaluate("#set text(font: \"Foo\")\n#set text(font: \"Foo\")\n");
  ASSERT_TRUE(twice.module.is_ok());
  EXPECT_EQ(twice.sink.warnings().size(), 2u);  // two spans
}

TEST(TextStyles, FamiliesFollowTheListThenTheFallback) {
  Styles with = layout_test::text_styles({"Foo", "Bar"}, true);
  EXPECT_EQ(family_names(StyleChain(with)),
            (std::vector<std::string>{"foo", "bar", "libertinus serif", "twitter color emoji", "noto color emoji",
                                      "apple color emoji", "segoe ui emoji"}));
  Styles without = layout_test::text_styles({"Foo", "Bar"}, false);
  EXPECT_EQ(family_names(StyleChain(without)), (std::vector<std::string>{"foo", "bar"}));
  // Unset: the default family and the fallbacks.
  EXPECT_EQ(family_names(StyleChain()).front(), "libertinus serif");
  // One default family and five fallbacks make six. The fallbacks start with that same family, and
  // the repeat is kept.
  EXPECT_EQ(family_names(StyleChain()).size(), 6u);
}

// Two italic toggles cancel out, and one turns oblique as well as italic back to normal. Weight
// deltas add up over the links, and the sum is held between 100 and 900.
TEST(TextStyles, VariantFoldsTogglesAndDeltas) {
  struct Case {
    FontStyle style;
    int toggles;
    FontStyle expected;
  };
  for (const Case& c : {Case{FontStyle::Normal, 2, FontStyle::Normal}, Case{FontStyle::Normal, 1, FontStyle::Italic},
                        Case{FontStyle::Italic, 1, FontStyle::Normal}, Case{FontStyle::Oblique, 1, FontStyle::Normal},
                        Case{FontStyle::Italic, 2, FontStyle::Italic}}) {
    Styles outer, inner;
    outer.push(TextElem::set_style(c.style));
    if (c.toggles >= 1) outer.push(TextElem::set_italic_toggle(true));
    // The second toggle sits on an inner link, so the result is right only if toggles fold across
    // links.
    if (c.toggles >= 2) inner.push(TextElem::set_italic_toggle(true));
    StyleChain root(outer);
    EXPECT_EQ(text::variant(root.chain(inner)).style, c.expected) << c.toggles;
  }

  struct Weight {
    uint16_t weight;
    std::vector<int64_t> deltas;
    uint16_t expected;
  };
  // 700 + 300 is cut to 900, and 400 + 300 - 200 stays 500. The INT64 extremes check that adding
  // deltas does not wrap around.
  for (const Weight& c : {Weight{700, {300}, 900}, Weight{400, {-1000}, 100}, Weight{400, {300, -200}, 500},
                          Weight{400, {INT64_MAX, INT64_MAX}, 900}, Weight{100, {INT64_MIN}, 100}}) {
    Styles base;
    base.push(TextElem::set_weight(FontWeight{c.weight}));
    std::vector<Styles> levels(c.deltas.size());
    // Each link borrows the one before it, so all of them stay alive.
    std::vector<StyleChain> chains{StyleChain(base)};
    // Reserving room for the base and all deltas keeps push_back from reallocating, which would
    // move links that later ones point to.
    chains.reserve(c.deltas.size() + 1);
    for (size_t i = 0; i < c.deltas.size(); ++i) {
      levels[i].push(TextElem::set_weight_delta(c.deltas[i]));
      chains.push_back(chains.back().chain(levels[i]));
    }
    EXPECT_EQ(text::variant(chains.back()).weight.value, c.expected) << c.weight;
  }
}

TEST(TextStyles, FeaturesInTheirFixedOrder) {
  EXPECT_EQ(feature_text(text::features(StyleChain())), "");

  Styles off;
  off.push(TextElem::set_kerning(false));
  off.push(TextElem::set_ligatures(false));
  EXPECT_EQ(feature_text(text::features(StyleChain(off))), "kern 0, liga 0, clig 0");

  Styles sets;
  // Bit n stands for stylistic set n, so bits 3 and 12 give ss03 and ss12. Small capitals are
  // pushed later yet come out first: push order has no say.
  sets.push(TextElem::set_stylistic_set(StylisticSets{1u << 3 | 1u << 12}));
  sets.push(TextElem::set_smallcaps(Smallcaps::All));
  EXPECT_EQ(feature_text(text::features(StyleChain(sets))), "smcp 1, c2sc 1, ss03 1, ss12 1");

  // The explicit list comes last, so it overrides what the settings said.
  Styles kern;
  kern.push(TextElem::set_kerning(false));
  kern.push(TextElem::set_features(FontFeatures{{{parse_font_tag("kern").value(), 1}}}));
  EXPECT_EQ(feature_text(text::features(StyleChain(kern))), "kern 0, kern 1");
}

TEST(TextStyles, LanguageWithAndWithoutRegion) {
  Styles de;
  de.push(TextElem::set_lang(Lang::parse("de").value()));
  EXPECT_EQ(text::language(StyleChain(de)).as_str(), "de");
  Styles ch;
  ch.push(TextElem::set_region(Region::parse("CH").value()));
  StyleChain german(de);
  // The language comes from the outer link and the region from the inner one.
  StyleChain swiss = german.chain(ch);
  EXPECT_EQ(text::language(swiss).as_str(), "de-ch");
  // Parsing lowers the case of the region, so both spellings compare equal.
  EXPECT_EQ(text::language(swiss), ShapingLanguage::from_string("de-CH"));
}

TEST(TextStyles, DefaultIgnorables) {
  for (char32_t c : {U'\u00AD', U'\u200B', U'\u200D', U'\u2060', U'\uFE0F'}) EXPECT_TRUE(text::is_default_ignorable(c));
  for (char32_t c : {U'a', U' ', U'\t', U'\u00A0', U'\u4E2D'}) EXPECT_FALSE(text::is_default_ignorable(c));
}

TEST(TextStyles, LatinInCjkCoverage) {
  FontFamily family = FontFamily::with_coverage("Noto Serif CJK SC", Covers::latin_in_cjk());
  ASSERT_NE(family.covers(), nullptr);
  EXPECT_TRUE(family.covers()->is_match("a"));
  EXPECT_FALSE(family.covers()->is_match("\u201C"));
  EXPECT_FALSE(family.covers()->is_match("\u2026"));
  // U+2028 lies just past the excluded ellipsis, U+2026, and shows that the neighbouring code
  // points stay covered.
  EXPECT_TRUE(family.covers()->is_match("\u2028"));
  EXPECT_EQ(FontFamily::with_coverage("x", std::nullopt).covers(), nullptr);
}

}  // namespace runel::text_styles_test
