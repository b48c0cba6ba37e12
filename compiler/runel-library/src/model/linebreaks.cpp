/*
 * Maps the line breaking modes to and from their string names, with one table behind the name
 * lookup, the cast description, the cast test and the conversion.
 */
#include "runel/library/model/linebreaks.h"

#include "runel/library/foundations/str_options.h"

namespace runel {

namespace {

// Each entry pairs a mode with its name, title and description; a mode needs an entry here to be
// reachable from a value.
constexpr StrOption<Linebreaks> kLinebreaks[] = {
    {Linebreaks::Simple, "simple", "Simple", "Determine the line breaks in a simple first-fit style."},
    {Linebreaks::Optimized, "optimized", "Optimized",
     "Optimize the line breaks for the whole paragraph.\n\n"
     "Runel will try to produce more evenly filled lines of text by\n"
     "considering the whole paragraph when calculating line breaks."},
};

}  // namespace

std::string_view name_of(Linebreaks linebreaks) { return str_option_of(kLinebreaks, linebreaks).name; }

CastInfo Reflect<Linebreaks>::input() { return str_options_input(kLinebreaks); }
bool Reflect<Linebreaks>::castable(const Value& v) { return find_str_option(kLinebreaks, v) != nullptr; }
HintedResult<Linebreaks> FromValue<Linebreaks>::from_value(Value v) { return str_option_from_value(kLinebreaks, v); }

}  // namespace runel
