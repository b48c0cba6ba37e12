// What the generated headers declare against: the cast traits, content and styles, and the names
// of the native-call machinery. An includer who wants an element's struct and getters parses no
// more; the generated sources include native.h and element_gen.h for the call wrappers and slots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/capability.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/utils/sparse.h"

namespace runel {

class Args;
class Context;
class Scope;
struct ContentVtable;
struct Engine;
struct NativeFuncData;

}  // namespace runel
