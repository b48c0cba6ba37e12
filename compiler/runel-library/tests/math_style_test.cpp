// The math style presets: smaller sizes for numerators, denominators and superscripts.
#include "runel/library/math/style.h"
#include "runel/library/text/text_elem.h"

#include <gtest/gtest.h>

#include <optional>

#include "runel/library/math/equation.h"

namespace runel {
namespace math_style_test {

// The size that the one entry of a preset sets.
std::optional<MathSize> size_set_by(const Styles& preset) {
  // A preset with no entry or with several answers nullopt, which equals no size, so each
  // comparison below also checks that the preset sets one thing only.
  if (preset.size() != 1) return std::nullopt;
  return EquationElem::find_size(StyleChain(preset));
}

TEST(MathStyle, NumeratorAndSuperscriptSizes) {
  struct Case {
    std::optional<MathSize> current;
    MathSize numerator;
    MathSize superscript;
  };
  // The last row has no size in effect and expects the same answers as Text. ScriptScript is the
  // floor: both presets stay there instead of going smaller.
  const Case cases[] = {
      {MathSize::Display, MathSize::Text, MathSize::Script},
      {MathSize::Text, MathSize::Script, MathSize::Script},
      {MathSize::Script, MathSize::ScriptScript, MathSize::ScriptScript},
      {MathSize::ScriptScript, MathSize::ScriptScript, MathSize::ScriptScript},
      {std::nullopt, MathSize::Script, MathSize::Script},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current ? std::string(debug_name(*c.current)) : "none");
    Styles outer;
    // Without a current size `outer` stays empty, so the presets have to fall back on the default
    // size.
    if (c.current) outer.push(EquationElem::set_size(*c.current));
    StyleChain chain(outer);
    EXPECT_EQ(size_set_by(style_for_numerator(chain)), c.numerator);
    EXPECT_EQ(size_set_by(style_for_superscript(chain)), c.superscript);
  }
}

TEST(MathStyle, TheInnermostSizeCounts) {
  Styles outer = Styles::from(EquationElem::set_size(MathSize::Script));
  Styles inner = Styles::from(EquationElem::set_size(MathSize::Display));
  StyleChain base(outer);
  // The inner Display decides, giving Text. Had the outer Script counted, the numerator would be
  // ScriptScript.
  EXPECT_EQ(size_set_by(style_for_numerator(base.chain(inner))), MathSize::Text);
  // Linked in front, a preset is what the next level reads.
  Styles numerator = style_for_numerator(base);
  // `base` alone reads Script, so the preset computed from it holds ScriptScript, and linking it
  // in front hides the Script behind it.
  EXPECT_EQ(EquationElem::get_size(base.chain(numerator)), MathSize::ScriptScript);
}

TEST(MathStyle, DenominatorIsTheNumeratorCramped) {
  Styles outer = Styles::from(EquationElem::set_size(MathSize::Display));
  // Cramped is switched off explicitly, so the true read from the linked chain further down can
  // only come from the preset.
  outer.push(EquationElem::set_cramped(false));
  StyleChain chain(outer);
  Styles denominator = style_for_denominator(chain);
  // Fatal on a mismatch, because both entries are indexed below: the size comes first, then
  // cramped.
  ASSERT_EQ(denominator.size(), 2u);
  Styles numerator = style_for_numerator(chain);
  EXPECT_EQ(denominator.entries()[0].hash128(), numerator.entries()[0].hash128());
  const Property* cramped = denominator.entries()[1].style().property();
  ASSERT_NE(cramped, nullptr);
  EXPECT_EQ(cramped->element, &EquationElem::vtable());
  EXPECT_EQ(cramped->field, EquationElem::kCrampedInternal);
  EXPECT_FALSE(cramped->liftable || cramped->outside);
  StyleChain linked = chain.chain(denominator);
  EXPECT_TRUE(EquationElem::get_cramped(linked));
  EXPECT_EQ(EquationElem::get_size(linked), MathSize::Text);
}

TEST(MathStyle, GlyphFormPresetsAddToTheFeaturesInEffect) {
  FontTag kern = parse_font_tag("kern").value();
  Styles outer = Styles::from(TextElem::set_features(FontFeatures{{{kern, 0}}}));
  StyleChain chain(outer);
  Styles dotless = style_dtls();
  Styles flat = style_flac();
  // Features fold instead of replacing each other: the outer `kern` 0 stays and comes first, and
  // the preset's `dtls` 1 follows. The comparison covers the order too.
  FontFeatures outer_then_dotless{{{kern, 0}, {parse_font_tag("dtls").value(), 1}}};
  EXPECT_EQ(TextElem::get_features(chain.chain(dotless)), outer_then_dotless);
  FontFeatures flattened{{{parse_font_tag("flac").value(), 1}}};
  // Read without any outer styles, the preset yields its own feature alone.
  EXPECT_EQ(TextElem::get_features(StyleChain(flat)), flattened);
}

}  // namespace math_style_test
}  // namespace runel
