/*
 * Translates export targets to and from their strings and reads the current target from a
 * context's styles. Naming, the cast description, the cast check and the conversion all go through
 * kTargets, so an entry added there in enum order reaches all of them.
 */
#include "runel/library/foundations/target.h"

#include "runel/library/foundations/context.h"
#include "runel/library/foundations/str_options.h"
#include "runel/library/gen/foundations/target.gen.h"

namespace runel {

namespace {

// In variant order, so a target's number is its index.
constexpr StrOption<Target> kTargets[] = {
    {Target::Paged, "paged", "Paged", "The target that is used for paged, fully laid-out content."},
    {Target::Html, "html", "Html", "The target that is used for HTML export."},
    {Target::Bundle, "bundle", "Bundle",
     "The target for _bundle_ export.\n\nThis target can produce multiple documents and assets from a "
     "single project."},
};

}  // namespace

std::string_view name_of(Target target) { return str_option_of(kTargets, target).name; }
std::string_view debug_name(Target target) { return str_option_of(kTargets, target).debug; }

CastInfo Reflect<Target>::input() { return str_options_input(kTargets); }
bool Reflect<Target>::castable(const Value& v) { return find_str_option(kTargets, v) != nullptr; }
HintedResult<Target> FromValue<Target>::from_value(Value v) { return str_option_from_value(kTargets, v); }

namespace target_func {

// The styles must be available first: if the context cannot supply them, that error is returned
// and no target is looked up.
HintedResult<Target> target(Context& context) {
  StyleChain styles = RUNEL_TRY(context.styles());
  return TargetElem::get_target(styles);
}

}  // namespace target_func

}  // namespace runel
