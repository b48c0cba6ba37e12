/*
 * Connects MathClass with the strings that users write. One table of names drives the input
 * description, the castable check and the conversion, so the three agree on what is accepted.
 */
#include "runel/library/math/math_class_cast.h"

#include "runel/library/foundations/str_options.h"

namespace runel {

namespace {

// The order in which messages list the names; not the order of the codes.
constexpr StrOption<MathClass> kAcceptedClasses[] = {
    {MathClass::Normal, "normal", "Normal", "The default class for non-special things."},
    {MathClass::Punctuation, "punctuation", "Punctuation", "Punctuation, e.g. a comma."},
    {MathClass::Opening, "opening", "Opening", "An opening delimiter, e.g. `(`."},
    {MathClass::Closing, "closing", "Closing", "A closing delimiter, e.g. `)`."},
    {MathClass::Fence, "fence", "Fence", "A delimiter that is the same on both sides, e.g. `|`."},
    {MathClass::Large, "large", "Large", "A large operator like `sum`."},
    {MathClass::Relation, "relation", "Relation", "A relation like `=` or `prec`."},
    {MathClass::Unary, "unary", "Unary", "A unary operator like `not`."},
    {MathClass::Binary, "binary", "Binary", "A binary operator like `times`."},
    {MathClass::Vary, "vary", "Vary", "An operator that can be both unary or binary like `+`."},
};

}  // namespace

// Goes by math_class_name and not by the table, so renaming an accepted string leaves this text
// alone.
std::string_view debug_name(MathClass cls) { return math_class_name(cls); }

CastInfo Reflect<MathClass>::input() { return str_options_input(kAcceptedClasses); }

bool Reflect<MathClass>::castable(const Value& v) { return find_str_option(kAcceptedClasses, v) != nullptr; }

// A class without a row in the table cannot be reached from a value, so a new class has to be
// added there to become usable.
HintedResult<MathClass> FromValue<MathClass>::from_value(Value v) {
  return str_option_from_value(kAcceptedClasses, v);
}

}  // namespace runel
