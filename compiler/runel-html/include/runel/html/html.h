// The HTML target: the language's `html` module and the routine table entries through which the
// library reaches the target (its module, the MathML body of an element, a filled span).
#pragma once

#include "runel/library/diag.h"

namespace runel {

class Module;
class NativeRuleMap;
struct Routines;

namespace html {

// `html.elem`, `html.frame` and the typed element functions.
Module module();

// The routine table's part of the HTML target: the module, the MathML body and the filled span.
// The rules go into the map the table holds, after the paged target's (`register_rules`).
const Routines& html_routines();

// Installs the HTML target's show rules; a rule the map holds already ends the process.
void register_rules(NativeRuleMap& map);

}  // namespace html

}  // namespace runel
