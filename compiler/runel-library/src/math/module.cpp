/*
 * Builds the `math` module and chooses the font families used for equations. `module()` fills a
 * single scope step by step: elements, style functions, the text operators from `math/op.h`,
 * spacing values and then the symbol table. It moves that scope into the finished module.
 * `families()` stands apart from this and reads the style chain on each call, while its two
 * default lists are built once and shared between calls.
 */
#include "runel/library/math/module.h"

#include <string_view>
#include <vector>

#include "math/op.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/math/accent.gen.h"
#include "runel/library/gen/math/attach.gen.h"
#include "runel/library/gen/math/cancel.gen.h"
#include "runel/library/gen/math/frac.gen.h"
#include "runel/library/gen/math/lr.gen.h"
#include "runel/library/gen/math/matrix.gen.h"
#include "runel/library/gen/math/mod.gen.h"
#include "runel/library/gen/math/op.gen.h"
#include "runel/library/gen/math/root.gen.h"
#include "runel/library/gen/math/style.gen.h"
#include "runel/library/gen/math/underover.gen.h"
#include "runel/library/math/equation.h"
#include "runel/library/math/families.h"
#include "runel/library/symbols/symbols.h"
#include "runel/library/text/text_elem.h"
#include "runel/symbol_tables/symbol_table.h"

namespace runel {

// Packs the element on the first call; later calls return a reference to that same content.
const Content& AlignPointElem::shared() {
  // Never released: handles onto it may outlive every static destructor.
  static const Content* const kAlignPoint = new Content(pack(AlignPointElem{}));
  return *kAlignPoint;
}

namespace math {

namespace {

// Widths are in em, so the space scales with the font size. The second field stays empty here,
// whereas the differentials in `op.cpp` pass true to make their space weak.
Value spacing(double em) { return Value(pack(HElem{Spacing(Rel<Length>(Length(Em(em)))), {}})); }

}  // namespace

Module module() {
  Scope scope = Scope::deduplicating();
  // Set before the first definition and cleared after the last, so the whole fill runs under the
  // Math category. New definitions belong between the two calls.
  scope.set_category(DefinitionCategory::Math);
  for (const ContentVtable* element : {
           &EquationElem::vtable(),     &TextElem::vtable(),         &LrElem::vtable(),
           &MidElem::vtable(),          &AttachElem::vtable(),       &StretchElem::vtable(),
           &ScriptsElem::vtable(),      &LimitsElem::vtable(),       &AccentElem::vtable(),
           &MathUnderlineElem::vtable(), &MathOverlineElem::vtable(), &UnderbraceElem::vtable(),
           &OverbraceElem::vtable(),    &UnderbracketElem::vtable(), &OverbracketElem::vtable(),
           &UnderparenElem::vtable(),   &OverparenElem::vtable(),    &UndershellElem::vtable(),
           &OvershellElem::vtable(),    &CancelElem::vtable(),       &FracElem::vtable(),
           &BinomElem::vtable(),        &VecElem::vtable(),          &MatElem::vtable(),
           &CasesElem::vtable(),        &RootElem::vtable(),         &ClassElem::vtable(),
           &OpElem::vtable(),           &PrimesElem::vtable(),
       }) {
    define_element(scope, *element);
  }
  // `floor` and `ceil` are bound by no name: the symbols ⌊ and ⌈ reach them when called.
  for (const NativeFuncData* func : {
           &kMathAbs,    &kMathNorm,  &kMathRound, &kMathSqrt,   &kMathUpright, &kMathBold,
           &kMathItalic, &kMathSerif, &kMathSans,  &kMathScr,    &kMathCal,     &kMathFrak,
           &kMathMono,   &kMathBb,    &kMathDisplay, &kMathInline, &kMathScript, &kMathSscript,
       }) {
    scope.define_func_with_data(*func);
  }
  define_text_operators(scope);
  // The three narrow spaces are 3, 4 and 5 eighteenths of an em: at a font size of 18pt, `thin` is
  // 3pt, `med` 4pt and `thick` 5pt.
  scope.define_value("thin", spacing(1.0 / 6.0));
  scope.define_value("med", spacing(2.0 / 9.0));
  scope.define_value("thick", spacing(5.0 / 18.0));
  scope.define_value("quad", spacing(1.0));
  scope.define_value("wide", spacing(2.0));
  extend_scope_from_table(scope, symbol_tables::kSym);
  scope.clear_category();
  return Module::new_(SharedString("math"), std::move(scope));
}

FontFamilies families(StyleChain styles) {
  static const std::vector<FontFamily> kMathFallback = [] {
    std::vector<FontFamily> list;
    for (std::string_view name : {"new computer modern math", "libertinus serif", "twitter color emoji",
                                  "noto color emoji", "apple color emoji", "segoe ui emoji"}) {
      list.push_back(FontFamily::with_coverage(name, std::nullopt));
    }
    return list;
  }();
  static const FontList kDefault = FontList::default_();
  // A null result means that the chain sets no font, and the default list stands in. Both defaults
  // are static, so pointing at them is valid after this call.
  const FontList* list = styles.find_value<FontList>(TextElem::vtable(), TextElem::kFontField);
  if (!list) list = &kDefault;
  std::span<const FontFamily> fallback;
  // With fallback turned off the span stays empty, leaving just the families of the chosen list.
  // The span views the static vector; a local vector would leave it dangling on return.
  if (TextElem::get_fallback(styles)) fallback = kMathFallback;
  return FontFamilies(list->families, fallback);
}

}  // namespace math

}  // namespace runel
