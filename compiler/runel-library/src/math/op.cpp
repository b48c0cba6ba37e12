/*
 * Turns a constant table of operator names into content values bound in a scope, then adds the two
 * differentials. The table rows become `OpElem` values, while the differentials are built
 * separately from a weak space and a unary-class letter.
 */
#include "math/op.h"

#include <string_view>

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/math/mod.gen.h"
#include "runel/library/gen/math/op.gen.h"
#include "runel/library/math/equation.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace {

// One row of the table: the name bound in the scope, the text that is displayed, and the flag
// handed to `OpElem`. The views point at string literals, so they stay valid for the whole run.
struct TextOperator {
  std::string_view name;
  std::string_view text;
  bool limits;
};

// Name and text differ just for `liminf` and `limsup`, whose text has a thin space (U+2009)
// between the two words. A new row needs no other change here, but the count in `op.h` must
// follow.
constexpr TextOperator kTextOperators[] = {
    {"arccos", "arccos", false}, {"arcsin", "arcsin", false}, {"arctan", "arctan", false},
    {"arg", "arg", false},       {"cos", "cos", false},       {"cosh", "cosh", false},
    {"cot", "cot", false},       {"coth", "coth", false},     {"csc", "csc", false},
    {"csch", "csch", false},     {"ctg", "ctg", false},       {"deg", "deg", false},
    {"det", "det", true},        {"dim", "dim", false},       {"exp", "exp", false},
    {"gcd", "gcd", true},        {"lcm", "lcm", true},        {"hom", "hom", false},
    {"id", "id", false},         {"im", "im", false},         {"inf", "inf", true},
    {"ker", "ker", false},       {"lg", "lg", false},         {"lim", "lim", true},
    {"liminf", "lim\u2009inf", true}, {"limsup", "lim\u2009sup", true},
    {"ln", "ln", false},         {"log", "log", false},       {"max", "max", true},
    {"min", "min", true},        {"mod", "mod", false},       {"Pr", "Pr", true},
    {"sec", "sec", false},       {"sech", "sech", false},     {"sin", "sin", false},
    {"sinc", "sinc", false},     {"sinh", "sinh", false},     {"sup", "sup", true},
    {"tan", "tan", false},       {"tanh", "tanh", false},     {"tg", "tg", false},
    {"tr", "tr", false},
};

// A thin weak space, then the upright letter as a unary operator: `dif x` keeps its distance from
// what comes before without doubling a space already there.
Content differential(std::string_view letter) {
  Content space = pack(HElem{Spacing(Rel<Length>(Length(Em(1.0 / 6.0)))), true});
  // Italic is switched off on the symbol alone, before it is wrapped in the class element, so the
  // letter stays upright inside an italic equation.
  Content symbol = SymbolElem::packed(SharedString(letter))
                       .styled_with_property(EquationElem::set_italic(Smart<bool>::custom(false)));
  return space + pack(ClassElem{MathClass::Unary, std::move(symbol)});
}

}  // namespace

void define_text_operators(Scope& scope) {
  // `limits` is set on each element, so a set rule on `op` leaves these alone.
  for (const TextOperator& op : kTextOperators) {
    // For example, `lim` becomes an operator with the text "lim" and limits true, and `sin` one
    // with limits false.
    scope.define_value(op.name, Value(pack(OpElem{TextElem::packed(SharedString(op.text)), op.limits})));
  }
  scope.define_value("dif", Value(differential("d")));
  scope.define_value("Dif", Value(differential("D")));
}

}  // namespace runel
